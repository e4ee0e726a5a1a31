/*
 * Weighs a chosen file against the caller's daily byte limit and remaining minutes, and hands it
 * to RestoreAndSend when nothing stands against it. CheckTransfer runs its tests in a fixed order,
 * and the first one that fails picks the single notice shown. The size, remaining-bytes and time
 * notices all end in Refuse, which sends the caller back to the file request.
 */
#include "door/download/transfer_checks.hpp"

#include <algorithm>
#include <cstdint>

#include "door/core/terminal.hpp"
#include "door/download/pipeline.hpp"
#include "door/download/transfer.hpp"
#include "formats/number_text.hpp"
#include "formats/numeric_value.hpp"

namespace tardex {

namespace {

void SendCentred(Session& s, int row, const std::string& text) {
  SendLine(s, CursorTo(row, CentredColumn(text.size())) + text);
}

// A line that holds a catalogue's name: the sysop's terminal shows the name without obeying it.
void SendCentredName(Session& s, int row, const std::string& text) {
  // The cursor move goes out apart from the name, so that the door's own sequence still works
  // while the name counts as outside text.
  SendText(s, CursorTo(row, CentredColumn(text.size())));
  SendLine(s, text, Origin::Outside);
}

Next Refuse(Session& s) {
  // The key press comes first, or the notice would be wiped before it could be read.
  PressAnyKey(s);
  ClearScreen(s);
  return Next::FileRequest;
}

Next SizeNotice(Session& s, const TapeEntry& entry) {
  ClearScreen(s);
  SendCentredName(s, 12, "Sorry " + entry.FileName + " was " + entry.SizeText + " bytes.");
  SendCentred(s, 14, "Your Daily KB Limit is only " + WholeNumberText(s.Tally.DailyByteLimit) + " bytes.");
  return Refuse(s);
}

Next RemainingBytesNotice(Session& s, const TapeEntry& entry) {
  ClearScreen(s);
  SendCentredName(s, 12, "Sorry " + entry.FileName + " was " + entry.SizeText + " bytes.");
  // The smallest 64-bit count has no positive counterpart, so it is raised to -INT64_MAX before
  // the minus sign is applied. A limit of 1000000 with 900000 bytes used shows 100000.
  SendCentred(
      s, 13,
      "You only have " +
          WholeNumberText(SaturatedSum(s.Tally.DailyByteLimit, -std::max(s.Tally.BytesToday, -INT64_MAX))) +
          " bytes left to D/L.");
  SendLine(s, CursorTo(14, 26) + "You might try a smaller file.");
  return Refuse(s);
}

Next TimeNotice(Session& s, const TapeEntry& entry, const TransferPlan& plan) {
  ClearScreen(s);
  SendCentredName(
      s, 12,
      "Sorry " + entry.FileName + " will take about " + NumberText(plan.EstimateMinutes) + " minutes.");
  SendCentred(s, 14, "You only have " + s.State.ShownMinutes + " minutes left.");
  return Refuse(s);
}

}  // namespace

Next CheckTransfer(Session& s, const TapeEntry& entry, const TransferPlan& plan) {
  const std::int64_t size = plan.SizeBytes;
  const std::int64_t limit = s.Tally.DailyByteLimit;
  if (size > limit) return SizeNotice(s, entry);
  // Summed wider than the counts, so that no two large counts can overflow.
  if (static_cast<__int128>(size) + s.Tally.BytesToday > limit) return RemainingBytesNotice(s, entry);
  if (size == 0) return EmptyFileNotice(s, entry);
  // An estimate equal to the minutes shown still passes.
  if (plan.EstimateMinutes > NumericValue(s.State.ShownMinutes)) return TimeNotice(s, entry, plan);
  return RestoreAndSend(s, entry, plan);
}

}  // namespace tardex
