#pragma once
// The settings file tardex.cfg, as the door reads it at start-up.
#include <string>

#include "door/core/records/door_name.hpp"

namespace tardex {

struct DoorSettings;

DoorSettings ReadSettings(const std::string& path);

// TapeDir, ProtocolDir and HomeDir become the folders they name seen from `start_dir`, where the
// door started: a relative one names the same folder however often the door has moved between
// them since. Each area's restore path becomes the folder it names seen from HomeDir (an empty
// one: HomeDir itself). DOS separators are taken, and names matched ignoring case.
void ResolveFolders(DoorSettings& settings, const std::string& start_dir);

}  // namespace tardex
