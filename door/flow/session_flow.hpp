#pragma once
// A whole visit to the door: start-up in its order, the title screen, then the screens in turn
// until the caller leaves. The only place that knows every feature of the door.
#include <string>

namespace tardex {

struct Session;

// Runs a whole session; returns the program's exit status (always 0: the line stays up).
// `command_line` is today's form: empty, LOCAL, or the path of a settings file.
int RunDoor(Session& s, const std::string& command_line);

}  // namespace tardex
