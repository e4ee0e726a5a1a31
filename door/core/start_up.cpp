/*
 * Start-up steps that fill the session from the caller file, make sure the four TLIST files exist
 * and close areas above the caller's level. MarkClosedAreas reads s.caller, so the caller must be
 * loaded first.
 */
#include "door/core/start_up.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "door/core/errors.hpp"
#include "door/core/session.hpp"
#include "formats/numeric_value.hpp"
#include "platform/file_names.hpp"

namespace tardex {

void ReadCallerInfo(Session& s, const std::string& path) {
  const auto content = ReadWholeFile(path);
  if (!content) throw FileError(path, errno);
  s.caller = ParseCallerInfo(*content);
}

void EnsureCatalogues(Session& s) {
  for (int k = 1; k <= 4; ++k) {
    const std::string path = ResolvePath(s.currentDir, "TLIST" + std::to_string(k) + ".TXT");
    // Creates a missing file but never truncates, so an existing list keeps its contents.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) throw FileError(path, errno);
    ::close(fd);
  }
}

void MarkClosedAreas(Session& s) {
  s.CallerLevel = NumericValue(s.caller[kSecurityLevel]);
  for (int k = 1; k <= 4; ++k) {
    s.AreaLevels[k] = NumericValue(s.settings.Areas[k].Level);
    // An equal level stays open: 20 against 20 keeps the name, 10 against 20 loses it.
    if (s.CallerLevel < s.AreaLevels[k]) s.settings.Areas[k].Name = "ACCESS TO LOW";
  }
}

}  // namespace tardex
