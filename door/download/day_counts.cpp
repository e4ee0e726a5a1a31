/*
 * Supplies the day's download counts and allowances that the drop file lacks, and turns away a
 * caller whose security level has no allowance row. TakeDayCounts draws on the ledger and the
 * allowance table, writes the figures as text into the caller values and notes in LevelListed
 * whether a row was found. CheckLevelListed acts on that flag, so it belongs after it. When the
 * drop file brings both pairs, neither ledger nor table is read.
 */
#include "door/download/day_counts.hpp"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <optional>

#include "door/core/spine/colours.hpp"
#include "door/core/spine/error_log.hpp"
#include "door/core/records/errors.hpp"
#include "door/core/spine/exits.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/download/allowance_table.hpp"
#include "formats/line_fault.hpp"
#include "formats/numeric_value.hpp"
#include "platform/file_names.hpp"

namespace tardex {

namespace {

// The table is optional: without it no level is listed, and nobody downloads.
std::vector<DailyAllowance> ReadAllowanceTable(const SessionState& st) {
  const std::string path = ResolvePath(st.CurrentDir, kAllowanceTableName);
  const auto content = ReadWholeFile(path);
  if (!content) {
    // Only a missing file counts as an empty table. Other read failures are thrown, so that they
    // cannot pass for a level nobody listed.
    if (errno == ENOENT) return {};
    throw FileError(path, errno);
  }
  try {
    return ParseAllowanceTable(path, *content);
  } catch (const LineFault& fault) {
    throw RunError{kTypeMismatch, fault.what(), 0, true};
  }
}

// Rounds to the nearest whole level: 49.6 is looked up as 50.
long long WholeLevel(float level) { return std::llround(level); }

}  // namespace

void TakeDayCounts(Session& s) {
  if (s.Values.Drop.FileCounts && s.Values.Drop.ByteCounts) return;
  CallerInfo& caller = s.Values.Caller;
  if (!s.Devices.Ledger)
    throw RunError{kFileAccessError,
                   s.Devices.LedgerFault.empty() ? "no download ledger" : s.Devices.LedgerFault, 0, true};
  const CalendarDay today = DayOf(s.Devices.Clock.WallTime());
  // A negative user number counts as 0, just as RecordOf in download_record.cpp stores it, so the
  // lookup asks for the number the rows carry.
  const long long user = std::max(0LL, s.Values.Counts.UserNumber);
  const DayTotals done = s.Devices.Ledger->Day(today, user, caller[kCallerName]);
  const std::optional<DailyAllowance> allowed =
      FindAllowance(ReadAllowanceTable(s.State), WholeLevel(s.Values.CallerLevel));
  // Set even when only one pair is missing, so a level without a row is refused though the drop
  // file brought the other pair.
  s.Values.Drop.LevelListed = allowed.has_value();
  if (!s.Values.Drop.FileCounts) {
    caller[kDownloadsToday] = std::to_string(done.Files);
    caller[kDownloadsAllowed] = std::to_string(allowed ? allowed->FilesPerDay : 0);
  }
  if (!s.Values.Drop.ByteCounts) {
    caller[kDownloadedToday] = std::to_string(done.Bytes);
    caller[kKbAllowed] = std::to_string(allowed ? allowed->KbPerDay : 0);
  }
}

void CheckLevelListed(Session& s) {
  if (s.Values.Drop.LevelListed) return;
  // The sysop learns which file to mend and for which level, on his screen and in tardex.err.
  const std::string path = ResolvePath(s.State.CurrentDir, kAllowanceTableName);
  const bool missing = ::access(path.c_str(), F_OK) != 0;
  const std::string why = "Security level " + s.Values.Caller[kSecurityLevel] +
                          (missing ? ": " + path + " is missing" : " is below every row of " + path) +
                          ": no downloads.";
  RunError note{missing ? kFileNotFound : kInputPastEnd, why, StepNumber(s.State.StartUp.Step), true};
  AppendErrorLog(s, note);
  ClearScreen(s);
  const std::string text = "SORRY, NO DOWNLOADS ARE SET UP FOR YOUR SECURITY LEVEL";
  SendLine(s, CursorTo(12, CentredColumn(text.size())) + text);
  const std::string notify = "PLEASE NOTIFY THE SYSOP";
  SendLine(s, CursorTo(14, CentredColumn(notify.size())) + notify);
  NoteForSysop(s.Devices.Console, 16, why);
  PressAnyKey(s);
  ExitToBbs(s);
}

}  // namespace tardex
