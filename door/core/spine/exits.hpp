#pragma once
// The ways out of the door. Each one closes the line leaving DTR raised and ends the session, so
// the board, not the door, decides whether to hang up.
namespace tardex {

struct Session;
struct SessionDevices;
struct RunError;

[[noreturn]] void ExitToBbs(Session& s);
[[noreturn]] void QuietExit(Session& s);
[[noreturn]] void FinishSession(SessionDevices& d);
[[noreturn]] void ReportError(Session& s, const RunError& error);
// The trap after start-up: the failure goes to tardex.err and the sysop's console, and the
// session ends as ExitToBbs ends it.
[[noreturn]] void LeaveAfterFailure(Session& s, const RunError& error);

}  // namespace tardex
