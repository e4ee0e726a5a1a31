#pragma once
#include "platform/console.hpp"
#include "platform/devices.hpp"

namespace tardex {

// One poll() on the keyboard and the line, with a timeout: an idle door costs nothing.
class PollWaiter : public Waiter {
 public:
  PollWaiter(TerminalConsole& console, Clock& clock) : console_(console), clock_(clock) {}
  void WaitForInput(double until, const SerialLine* line) override;
  void Sleep(double until) override;

 private:
  TerminalConsole& console_;
  Clock& clock_;
};

}  // namespace tardex
