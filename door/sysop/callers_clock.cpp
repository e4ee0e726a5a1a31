#include "door/sysop/callers_clock.hpp"

#include "door/core/session.hpp"
#include "door/core/watchdogs.hpp"

namespace tardex {

bool HoldCallersClock(Session& s) {
  if (s.state.ClockHeld) return false;
  s.state.ClockHeld = true;
  s.state.ClockHeldSince = SessionSeconds(s);
  return true;
}

// Crediting in whole seconds as they pass adds up to exactly the time held, however often it runs.
void KeepCallersClockStill(Session& s) {
  if (!s.state.ClockHeld) return;
  const double now = SessionSeconds(s);
  s.state.SessionDeadline += now - s.state.ClockHeldSince;
  s.state.ClockHeldSince = now;
}

void ReleaseCallersClock(Session& s, bool held_here) {
  KeepCallersClockStill(s);
  if (held_here) s.state.ClockHeld = false;
}

}  // namespace tardex
