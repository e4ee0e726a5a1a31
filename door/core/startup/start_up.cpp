/*
 * Fills the session's start-up values from the caller file and sees to the catalogues. The caller
 * file has to be read first, because the level, the user number and the counts are all converted
 * from the text fields in values.Caller. Marking areas also needs the settings loaded, and the
 * counts need the matched limits row.
 */
#include "door/core/startup/start_up.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "door/core/spine/error_log.hpp"
#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "formats/numeric_value.hpp"
#include "platform/file_names.hpp"

namespace tardex {

void ReadCallerInfo(CallerValues& values, const std::string& path) {
  const auto content = ReadWholeFile(path);
  if (!content) throw FileError(path, errno);
  values.Caller = ParseCallerInfo(*content);
}

// A catalogue that is there is left alone: a read-only one serves as well as any. One that is
// missing is made empty; where the folder takes no new file, it counts as empty, and the sysop
// finds one line in tardex.err.
void EnsureCatalogues(Session& s) {
  std::string absent;
  int reason = 0;
  for (int k = 1; k <= 4; ++k) {
    const std::string name = "TLIST" + std::to_string(k) + ".TXT";
    const std::string path = ResolvePath(s.State.CurrentDir, name);
    struct stat st;
    if (::stat(path.c_str(), &st) == 0) continue;
    // O_EXCL covers a catalogue that appears between the stat and this call: the open then fails
    // with EEXIST, which counts as present.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
    } else if (errno != EEXIST) {
      // Kept at once, before later calls can change errno. With several failures the last reason
      // stands for all the names joined in the one log line.
      reason = errno;
      s.Values.Run.AbsentCatalogues[k] = true;
      absent += (absent.empty() ? "" : ", ") + name;
    }
  }
  if (absent.empty()) return;
  RunError note = FileError(absent, reason);
  note.Detail = absent + " could not be created (" + std::strerror(reason) + "): searched as empty";
  note.Location = StepNumber(s.State.StartUp.Step);
  note.Logged = true;
  AppendErrorLog(s, note);
}

void MarkClosedAreas(CallerValues& values) {
  values.CallerLevel = NumericValue(values.Caller[kSecurityLevel]);
  for (int k = 1; k <= 4; ++k) {
    values.AreaLevels[k] = NumericValue(values.Settings.Areas[k].Level);
    // An equal level keeps the area open: a caller at 50 keeps an area of level 50, while one of
    // level 60 loses its name.
    if (values.CallerLevel < values.AreaLevels[k]) values.Settings.Areas[k].Name = "ACCESS TO LOW";
  }
}

void TakeUserNumber(CallerValues& values) {
  values.Counts.UserNumber = RoundHalfEven(NumericValue(values.Caller[kUserNumber]));
}

void TakeCallerCounts(CallerValues& values) {
  const CallerInfo& caller = values.Caller;
  CallerCounts& counts = values.Counts;
  counts.DownloadsToday = NumericValue(caller[kDownloadsToday]);
  counts.DownloadsAllowed = NumericValue(caller[kDownloadsAllowed]);
  counts.RunAllowance = NumericValue(values.Limits.MatchedRow.SessionAllowance);
  counts.BytesBefore = WholeValue(caller[kDownloadedToday]);
  counts.LineSpeed = NumericValue(caller[kLineSpeed]);
}

}  // namespace tardex
