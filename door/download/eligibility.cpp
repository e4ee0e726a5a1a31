/*
 * Decides whether a caller may download, from the limits of the caller's level down to the size
 * and sending time of a single file. PrepareDownloadLimits puts the day's byte limit in the
 * session tally, and the daily and per-file checks compare against it, so it has to run first. A
 * spent daily allowance ends in a notice and the way back to the board, while a refused area or
 * file leaves the caller in the door. A file that passes every test goes on to RestoreAndSend.
 */
#include "door/download/eligibility.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "door/core/spine/colours.hpp"
#include "door/core/records/errors.hpp"
#include "door/core/spine/exits.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/download/transfer.hpp"
#include "door/screens/screens.hpp"
#include "formats/blanks.hpp"
#include "formats/comma_items.hpp"
#include "formats/number_text.hpp"
#include "formats/numeric_value.hpp"
#include "platform/file_names.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

// Line 1 of test.txt on a board that keeps no 128-byte user file (a board of today): empty, or
// the word NONE.
bool NamesAUserFile(const std::string& line) {
  const std::string_view name = WithoutBlanks(line);
  return !name.empty() && !EqualIgnoringCase(name, "NONE");
}

// "test.txt": the user file's path, then one row per security level. Reading stops at the
// caller's row; rows after the eleventh are not read.
void ReadLevelLimits(CallerValues& values, const SessionState& state) {
  const std::string path = ResolvePath(state.CurrentDir, "test.txt");
  const auto content = ReadWholeFile(path);
  if (!content) throw FileError(path, errno);
  const auto lines = SplitTextLines(*content);
  LevelLimits& limits = values.Limits;
  // Starts afresh, since rows left from an earlier call would count towards kMaxLimitRows.
  limits = LevelLimits{};
  if (lines.empty()) throw RunError{kInputPastEnd, path + ": empty"};
  // Found where the user file is written, after each transfer: from the home folder.
  limits.UserFilePath = NamesAUserFile(lines[0]) ? ResolvePath(values.Settings.HomeDir, lines[0]) : "";
  for (std::size_t i = 1; i < lines.size() && limits.Rows.size() < kMaxLimitRows; ++i) {
    const auto items = CommaItems(lines[i]);
    limits.Rows.push_back(LimitRow{ItemAt(items, 1), ItemAt(items, 4)});
    // Follows the row just read, so when no level equals the caller's it ends on the last row
    // read: with rows 10, 20 and 30 and a caller at 25, it holds 30.
    limits.MatchedRow = limits.Rows.back();
    if (limits.Rows.back().Level == values.Caller[kSecurityLevel]) break;
  }
}

// Does not return, so CheckDailyAllowance goes on to its next test only while bytes are left.
[[noreturn]] void DailyByteNotice(Session& s) {
  ClearScreen(s);
  SendLine(s, CursorTo(11, 18) + "SORRY, YOU HAVE REACHED YOUR DAILEY KB LIMIT");
  PressAnyKey(s);
  ExitToBbs(s);
}

[[noreturn]] void DailyFileNotice(Session& s) {
  ClearScreen(s);
  SendLine(s, CursorTo(15, 15) + "SORRY, YOU HAVE ALREADY D/L'ed YOUR DAILEY LIMIT !");
  PressAnyKey(s);
  ExitToBbs(s);
}

void SecurityRefusal(Session& s, float required_level) {
  ClearScreen(s);
  SendInColour(s, TextColour::BrightRed,
               CursorTo(12, 1) + "            SORRY, YOUR SECURITY LEVEL IS TOO LOW TO ACCESS THIS AREA !");
  SendInColour(s, TextColour::Yellow,
               CursorTo(13, 1) + "            IT TAKES AT LEAST A SEC. LEVEL OF " +
                   NumberText(required_level) + " TO ENTER !!!");
  SendInColour(s, TextColour::BrightMagenta, CursorTo(14, 1) + "            AND YOU SECURITY LEVEL IS ONLY ");
  // The level is text from the caller's values, so it goes out marked as Outside, unlike the fixed
  // wording before it.
  SendColoured(s, s.Values.Caller[kSecurityLevel], Origin::Outside);
  PressAnyKey(s);
}

// Kilobytes a day as bytes; nothing allowed means one byte, not unlimited, and an allowance
// beyond counting stops at the largest.
std::int64_t DailyBytes(std::int64_t kb) {
  // With a limit of 1 a caller who has fetched nothing still passes CheckDailyAllowance, and
  // RefuseTransfer then stops any file over one byte.
  if (kb == 0) return 1;
  // Both bounds are tested before multiplying, because signed overflow is undefined. An ordinary
  // 500 KB gives 512000 bytes.
  if (kb > INT64_MAX / 1024) return INT64_MAX;
  if (kb < INT64_MIN / 1024) return INT64_MIN;
  return kb * 1024;
}

}  // namespace

void PrepareDownloadLimits(Session& s) {
  CallerInfo& caller = s.Values.Caller;
  // The numeric levels were taken once at start-up, when the closed areas were marked.
  ReadLevelLimits(s.Values, s.State);
  s.Tally.DailyByteLimit = DailyBytes(WholeValue(caller[kKbAllowed]));
  // Downloads are raised only where uploads were zero too: 0 up and 5 down become 1 and 5, while 3
  // up and 0 down stay as they are.
  if (NumericValue(caller[kTotalUploads]) == 0) {
    caller[kTotalUploads] = "1";
    if (NumericValue(caller[kTotalDownloads]) == 0) caller[kTotalDownloads] = "1";
  }
  // Comes last, so that a local start replaces the limit worked out from the caller's allowance.
  if (s.Values.Run.LocalStart) {
    s.Tally.DailyByteLimit = 1000000;
    caller[kDownloadsAllowed] = "1000000";
    caller[kGraphicsMode] = "COLOR";
  }
}

void CheckDailyAllowance(Session& s) {
  const DownloadTally& t = s.Tally;
  const CallerCounts& counts = s.Values.Counts;
  if (counts.BytesBefore >= t.DailyByteLimit || t.BytesToday >= t.DailyByteLimit) DailyByteNotice(s);
  // Reaching the allowance is enough: with 5 allowed, 3 fetched before and 2 in this session, the
  // notice appears.
  if (counts.DownloadsToday + t.SessionDownloads >= counts.DownloadsAllowed) DailyFileNotice(s);
  // RunAllowance is held against this session's downloads alone, whatever was fetched earlier in
  // the day.
  if (t.SessionDownloads >= counts.RunAllowance) DailyFileNotice(s);
}

bool CheckAreaAccess(Session& s, float required_level) {
  if (s.Values.CallerLevel >= required_level) return true;
  SecurityRefusal(s, required_level);
  return false;
}

std::int64_t BytesLeftToday(const DownloadTally& t, std::int64_t used) {
  // The smallest 64-bit value has no positive counterpart, so it is raised by one before the sign
  // is turned. A limit of 512000 with 500000 used leaves 12000.
  return SaturatedSum(t.DailyByteLimit, -std::max(used, -INT64_MAX));
}

void CheckRequestAllowance(Session& s) {
  // Weighs this session's downloads only; CheckDailyAllowance adds those made earlier in the day.
  if (s.Tally.SessionDownloads >= s.Values.Counts.DownloadsAllowed) ShowRatioNotice(s);
}

namespace {

void SendCentred(Session& s, int row, const std::string& text) {
  SendLine(s, CursorTo(row, CentredColumn(text.size())) + text);
}

// A line that holds a catalogue's name: the sysop's terminal shows the name without obeying it.
void SendCentredName(Session& s, int row, const std::string& text) {
  // The cursor move goes out apart from the text, because the sysop's terminal does not obey codes
  // inside Outside text.
  SendText(s, CursorTo(row, CentredColumn(text.size())));
  SendLine(s, text, Origin::Outside);
}

Next Refuse(Session& s) {
  PressAnyKey(s);
  ClearScreen(s);
  return Next::FileRequest;
}

Next SizeNotice(Session& s, const TapeEntry& entry) {
  ClearScreen(s);
  // Shows the entry's own size text, while the refusal itself rests on plan.SizeBytes.
  SendCentredName(s, 12, "Sorry " + entry.FileName + " was " + entry.SizeText + " bytes.");
  SendCentred(s, 14, "Your Daily KB Limit is only " + WholeNumberText(s.Tally.DailyByteLimit) + " bytes.");
  return Refuse(s);
}

Next RemainingBytesNotice(Session& s, const TapeEntry& entry) {
  ClearScreen(s);
  SendCentredName(s, 12, "Sorry " + entry.FileName + " was " + entry.SizeText + " bytes.");
  SendCentred(s, 13,
              "You only have " + WholeNumberText(BytesLeftToday(s.Tally, s.Tally.BytesToday)) +
                  " bytes left to D/L.");
  SendLine(s, CursorTo(14, 26) + "You might try a smaller file.");
  return Refuse(s);
}

Next TimeNotice(Session& s, const TapeEntry& entry, const TransferPlan& plan) {
  ClearScreen(s);
  SendCentredName(
      s, 12,
      "Sorry " + entry.FileName + " will take about " + NumberText(plan.EstimateMinutes) + " minutes.");
  SendCentred(s, 14, "You only have " + NumberText(ShownMinutes(s.State.Clock)) + " minutes left.");
  return Refuse(s);
}

}  // namespace

// An empty result means the file fits; otherwise the notice has already been shown and the value
// is where to go next. The order picks the fitting notice. With a limit of 512000 and 500000
// fetched today, a file of 600000 is over the whole day's limit, one of 20000 is told that 12000
// bytes are left, and one of exactly 12000 passes both byte tests.
std::optional<Next> RefuseTransfer(Session& s, const TapeEntry& entry, const TransferPlan& plan) {
  const std::int64_t size = plan.SizeBytes;
  const std::int64_t limit = s.Tally.DailyByteLimit;
  if (size > limit) return SizeNotice(s, entry);
  // Summed wider than the counts, so that no two large counts can overflow.
  if (static_cast<__int128>(size) + s.Tally.BytesToday > limit) return RemainingBytesNotice(s, entry);
  if (size == 0) return EmptyFileNotice(s, entry);
  // An estimate equal to the minutes shown still passes.
  if (plan.EstimateMinutes > ShownMinutes(s.State.Clock)) return TimeNotice(s, entry, plan);
  return std::nullopt;
}

Next CheckTransfer(Session& s, const TapeEntry& entry, const TransferPlan& plan) {
  if (const auto refused = RefuseTransfer(s, entry, plan)) return *refused;
  return RestoreAndSend(s, entry, plan);
}

// Compares the text exactly, so "00" does not count as empty here, whereas RefuseTransfer tests
// the number in the plan.
bool ListedAsEmpty(const TapeEntry& entry) { return entry.SizeText == "0"; }

// Unlike Refuse, leaves the notice on the screen after the key is pressed.
Next EmptyFileNotice(Session& s, const TapeEntry& entry) {
  ClearScreen(s);
  SendCentredName(s, 15, entry.FileName + " is found to be EMPTY, Sysop was Notified !");
  PressAnyKey(s);
  return Next::FileRequest;
}

}  // namespace tardex
