/*
 * Fills DoorSettings from the settings file by line position, then makes three of its folders
 * independent of the current directory.
 */
#include "door/core/settings.hpp"

#include <cerrno>

#include "door/core/errors.hpp"
#include "door/core/session.hpp"
#include "formats/comma_items.hpp"
#include "platform/file_names.hpp"

namespace tardex {

// tardex.cfg: lines 1 to 12 taken whole, lines 13 to 16 one area each.
DoorSettings ReadSettings(const std::string& path) {
  const auto content = ReadWholeFile(path);
  // errno must be taken before another call can change it.
  if (!content) throw FileError(path, errno);
  const auto lines = SplitTextLines(*content);
  // Guards every fixed index below; the highest is lines[15].
  if (lines.size() < 16) throw RunError{kInputPastEnd, path + ": fewer than 16 lines"};
  DoorSettings settings;
  settings.BbsName = lines[0];
  settings.CallInfoDir = lines[1];
  // Indexes 2 to 4 are skipped, not stored.
  settings.SysopFirstName = lines[5];
  settings.SysopLastName = lines[6];
  settings.PortSpeed = lines[7];
  settings.TapeDir = lines[8];
  settings.ProtocolDir = lines[9];
  settings.HomeDir = lines[10];
  settings.BbsType = lines[11];
  for (int k = 1; k <= 4; ++k) {
    // Area 1 comes from lines[12], area 4 from lines[15]; Areas[0] stays empty.
    const auto items = CommaItems(lines[11 + k]);
    settings.Areas[k] = AreaSettings{ItemAt(items, 1), ItemAt(items, 2), ItemAt(items, 3), ItemAt(items, 4)};
  }
  return settings;
}

void ResolveFolders(DoorSettings& settings, const std::string& start_dir) {
  // CallInfoDir is not resolved here and stays as read.
  for (std::string* folder : {&settings.TapeDir, &settings.ProtocolDir, &settings.HomeDir})
    *folder = ResolvePath(start_dir, *folder);
}

}  // namespace tardex
