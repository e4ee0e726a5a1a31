/*
 * Reads the settings text into a DoorSettings and resolves its folders; an unreadable file or text
 * that does not parse ends in a throw, so no half-filled settings are returned.
 */
#include "door/core/startup/settings.hpp"

#include <cerrno>

#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "formats/door_settings.hpp"
#include "platform/file_names.hpp"

namespace tardex {

DoorSettings ReadSettings(const std::string& path) {
  const auto content = ReadWholeFile(path);
  if (!content) throw FileError(path, errno);
  std::string fault;
  const auto settings = SettingsFromText(*content, fault);
  if (!settings) throw RunError{kInputPastEnd, path + ": " + fault};
  return *settings;
}

void ResolveFolders(DoorSettings& settings, const std::string& start_dir) {
  for (std::string* folder : {&settings.TapeDir, &settings.ProtocolDir, &settings.HomeDir})
    *folder = ResolvePath(start_dir, *folder);
  // Needs HomeDir already resolved by the loop above, or these paths would start from its raw
  // text.
  for (int k = 1; k <= kAreaCount; ++k)
    settings.Areas[k].RestorePath = ResolvePath(settings.HomeDir, settings.Areas[k].RestorePath);
}

}  // namespace tardex
