#pragma once
// The door's name as the board's screens show it, and the settings file tardex.cfg.
#include <string>

#include "tardex_version.hpp"

namespace tardex {

struct DoorSettings;

inline constexpr const char* kDoorLabel = "TAPE D/L ";
// The status line shows the version the package and --version show, set on the project() line.
inline constexpr const char* kDoorVersion = kPackageVersion;

DoorSettings ReadSettings(const std::string& path);

// TapeDir, ProtocolDir and HomeDir become the folders they name seen from `start_dir`, where the
// door started: a relative one names the same folder however often the door has moved between
// them since.
void ResolveFolders(DoorSettings& settings, const std::string& start_dir);

}  // namespace tardex
