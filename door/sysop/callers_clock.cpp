#include "door/sysop/callers_clock.hpp"

#include "door/core/records/session.hpp"
#include "door/core/spine/watchdogs.hpp"

namespace tardex {

bool HoldCallersClock(Session& s) {
  if (s.State.Clock.Held) return false;
  s.State.Clock.Held = true;
  s.State.Clock.HeldSince = SessionSeconds(s.Devices);
  return true;
}

// Crediting in whole seconds as they pass adds up to exactly the time held, however often it runs.
void KeepCallersClockStill(Session& s) {
  if (!s.State.Clock.Held) return;
  const double now = SessionSeconds(s.Devices);
  s.State.Clock.SessionDeadline += now - s.State.Clock.HeldSince;
  s.State.Clock.HeldSince = now;
}

void ReleaseCallersClock(Session& s, bool held_here) {
  KeepCallersClockStill(s);
  if (held_here) s.State.Clock.Held = false;
}

}  // namespace tardex
