#include "door/download/download_record.hpp"

#include <algorithm>

#include "door/core/errors.hpp"
#include "door/core/session.hpp"
#include "formats/numeric_value.hpp"

namespace tardex {

// One reading of the clock: a download at midnight never takes one day's date and the next's time.
std::string LedgerNow(Session& s) {
  const ClockReading now = s.clock.DateAndTime();
  return LedgerTime(now.Date, now.TimeOfDay);
}

std::string RecordDownload(Session& s, const TapeEntry& entry, const TransferPlan& plan,
                           DownloadOutcome outcome, const std::string& started) {
  if (!s.ledger) return s.ledgerFault.empty() ? "" : "Not in the ledger: " + s.ledgerFault;
  DownloadRecord record;
  record.Caller = s.state.CallerName;
  record.UserNumber = std::max(0LL, RoundHalfEven(NumericValue(s.caller[kUserNumber])));
  record.Node = s.state.Node;
  record.File = entry.FileName;
  record.Area = entry.CatalogueNumber;
  record.Bytes = plan.SizeBytes;
  record.Protocol = plan.Protocol ? std::string(plan.Protocol->ShownName) : "";
  record.Started = started;
  record.Ended = LedgerNow(s);
  record.Result = outcome;
  try {
    s.ledger->Record(record);
  } catch (const RunError& error) {
    return "Not in the ledger: " + error.detail;
  }
  return "";
}

}  // namespace tardex
