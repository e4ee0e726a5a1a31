#pragma once
// The caller's clock stands still while the sysop chats or visits the shell. Holds nest (a shell
// visit from inside a chat): the time is credited once, and five minutes the sysop gives or takes
// meanwhile are kept.
namespace tardex {

struct Session;

// Stops the caller's clock; true when this call stopped it (the outermost hold).
bool HoldCallersClock(Session& s);
// Adds the time since the clock was last brought up to date to the caller's deadline.
void KeepCallersClockStill(Session& s);
// Lets the clock run again when `held_here` (the result of the matching HoldCallersClock).
void ReleaseCallersClock(Session& s, bool held_here);

}  // namespace tardex
