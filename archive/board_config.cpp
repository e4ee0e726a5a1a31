/*
 * Reads the settings file whole, parses it, and copies over what the builder needs. Either failure
 * puts the path before the reason in the fault.
 */
#include "archive/board_config.hpp"

#include <cerrno>
#include <cstring>

#include "formats/callinfo.hpp"
#include "formats/door_settings.hpp"
#include "platform/file_names.hpp"

namespace tardex::archive {

std::optional<BoardConfig> ReadBoardConfig(const std::string& path, std::string& fault) {
  const auto content = ReadWholeFile(path);
  if (!content) {
    fault = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string short_fault;
  const auto read = SettingsFromText(*content, short_fault);
  if (!read) {
    fault = path + ": " + short_fault;
    return std::nullopt;
  }
  BoardConfig config;
  const DoorSettings& settings = *read;
  // A relative tape folder is taken from the settings file's folder, not the working directory.
  config.TapeDir = ResolvePath(FolderOf(path), settings.TapeDir);
  config.RbbsLists = OneLineLists(settings);
  // The settings count areas from 1, the array from 0: Areas[1] goes to AreaVolumes[0].
  for (int k = 0; k < kAreaCount; ++k) config.AreaVolumes[k] = settings.Areas[k + 1].Volume;
  return config;
}

}  // namespace tardex::archive
