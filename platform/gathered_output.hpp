#pragma once
// In front of the waiter and the program runner: both devices are flushed before every wait and
// every program, so gathered output (a screen in one write) never goes later than the next wait.
#include <memory>
#include <optional>
#include <string>

#include "platform/devices.hpp"

namespace tardex {

struct GatheredDevices {
  LocalConsole& Console;
  std::unique_ptr<LineToCaller>& Line;  // empty while there is no caller's line

  void Flush() const {
    Console.Flush();
    if (Line) Line->Flush();
  }
};

class FlushingWaiter final : public Waiter {
 public:
  FlushingWaiter(Waiter& waiter, GatheredDevices devices) : waiter_(waiter), devices_(devices) {}

  void WaitForInput(double until, const LineToCaller* line) override {
    devices_.Flush();
    waiter_.WaitForInput(until, line);
  }
  void Sleep(double until) override {
    devices_.Flush();
    waiter_.Sleep(until);
  }
  void WaitForRoom(double until, const LineToCaller& line) override {
    devices_.Flush();
    waiter_.WaitForRoom(until, line);
  }
  bool EndRequested() const override { return waiter_.EndRequested(); }

 private:
  Waiter& waiter_;
  GatheredDevices devices_;
};

class FlushingRunner final : public ProgramRunner {
 public:
  FlushingRunner(ProgramRunner& runner, GatheredDevices devices) : runner_(runner), devices_(devices) {}

  std::optional<std::string> Run(const ProgramCall& call) override {
    devices_.Flush();
    return runner_.Run(call);
  }
  std::optional<std::string> RunShell() override {
    devices_.Flush();
    return runner_.RunShell();
  }

 private:
  ProgramRunner& runner_;
  GatheredDevices devices_;
};

}  // namespace tardex
