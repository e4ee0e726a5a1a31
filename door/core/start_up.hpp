#pragma once
// The door's entry: the command line, the settings file, the caller, the line, the clock, the
// limits, the title screen, and then the main menu until the caller leaves.
#include <string>

namespace tardex {

struct Session;
struct DoorSettings;

inline constexpr const char* kDoorLabel = "TAPE D/L ";
inline constexpr const char* kDoorVersion = "1.01";

DoorSettings ReadSettings(const std::string& path);

// Runs a whole session; returns the program's exit status (always 0: the line stays up).
int RunDoor(Session& s, const std::string& command_line);

}  // namespace tardex
