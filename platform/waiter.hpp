#pragma once
#include "platform/console.hpp"
#include "platform/devices.hpp"

namespace tardex {

// One poll() on the keyboard and the line, with a timeout: an idle door costs nothing. The board's
// end signals (platform/signals.hpp) wake every wait.
class PollWaiter : public Waiter {
 public:
  PollWaiter(TerminalConsole& console, Clock& clock) : console_(console), clock_(clock) {}
  void WaitForInput(double until, const LineToCaller* line) override;
  void Sleep(double until) override;
  void WaitForRoom(double until, const LineToCaller& line) override;
  bool EndRequested() const override;

 private:
  int TimeoutMs(double until) const;

  TerminalConsole& console_;
  Clock& clock_;
};

}  // namespace tardex
