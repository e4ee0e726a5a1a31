#include "door/sysop/callers_clock.hpp"

#include "door/core/session.hpp"
#include "door/core/watchdogs.hpp"

namespace tardex {

bool HoldCallersClock(Session& s) {
  if (s.State.ClockHeld) return false;
  s.State.ClockHeld = true;
  s.State.ClockHeldSince = SessionSeconds(s.Devices);
  return true;
}

// Crediting in whole seconds as they pass adds up to exactly the time held, however often it runs.
void KeepCallersClockStill(Session& s) {
  if (!s.State.ClockHeld) return;
  const double now = SessionSeconds(s.Devices);
  s.State.SessionDeadline += now - s.State.ClockHeldSince;
  s.State.ClockHeldSince = now;
}

void ReleaseCallersClock(Session& s, bool held_here) {
  KeepCallersClockStill(s);
  if (held_here) s.State.ClockHeld = false;
}

}  // namespace tardex
