#pragma once
// What the builder takes from the door's tardex.cfg: where the tape utility runs (it finds the
// builder's map there), the list layout, and the volume the door names for each area.
#include <array>
#include <optional>
#include <string>

#include "formats/door_settings.hpp"

namespace tardex::archive {

struct BoardConfig {
  std::string TapeDir;  // as a Linux path, resolved from the settings file's folder
  bool RbbsLists = false;
  std::array<std::string, kAreaCount> AreaVolumes;  // area 1's first
};

// nullopt with `fault` set when the file cannot be read or has fewer than 16 lines.
std::optional<BoardConfig> ReadBoardConfig(const std::string& path, std::string& fault);

}  // namespace tardex::archive
