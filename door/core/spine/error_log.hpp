#pragma once
// tardex.err, the sysop's record of what failed: one line per failure, appended in the door's
// current folder.
#include <string>

namespace tardex {

struct Session;
class LocalConsole;
struct RunError;

// The line as the start-up trap has always written it: the door's label, the error code, the
// location, the date and the time, then ", node N" on a node. A failure later in the session,
// which the caller's screens do not name, and a drop file the sysop must mend (the error's
// `logged`) also have the message and what failed after that.
std::string ErrorLogLine(const RunError& error, const std::string& date, const std::string& time,
                         bool with_detail, int node = 0);

// Appends the line for `error`, stamped by one reading of the clock; with its message once
// start-up is over. False (errno set) when the log could not be written.
bool AppendErrorLog(Session& s, const RunError& error);

// What a failure after start-up leaves on the sysop's console, below whatever the door shows
// the caller, with a word when tardex.err could not take its line.
void ShowFailureToSysop(LocalConsole& console, const RunError& error, bool logged, int log_errno);

}  // namespace tardex
