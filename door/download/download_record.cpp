#include "door/download/download_record.hpp"

#include <algorithm>

#include "door/core/errors.hpp"
#include "door/core/session.hpp"
#include "formats/numeric_value.hpp"

namespace tardex {

// One reading of the clock: a download at midnight never takes one day's date and the next's time.
std::string LedgerNow(Session& s) {
  const ClockReading now = s.Devices.Clock.DateAndTime();
  return LedgerTime(now.Date, now.TimeOfDay);
}

std::string RecordDownload(Session& s, const TapeEntry& entry, const TransferPlan& plan,
                           DownloadOutcome outcome, const std::string& started) {
  if (!s.Devices.Ledger)
    return s.Devices.LedgerFault.empty() ? "" : "Not in the ledger: " + s.Devices.LedgerFault;
  DownloadRecord record;
  record.Caller = s.State.CallerName;
  record.UserNumber = std::max(0LL, RoundHalfEven(NumericValue(s.Values.Caller[kUserNumber])));
  record.Node = s.State.Node;
  record.File = entry.FileName;
  record.Area = entry.CatalogueNumber;
  record.Bytes = plan.SizeBytes;
  record.Protocol = plan.Protocol ? std::string(plan.Protocol->ShownName) : "";
  record.Started = started;
  record.Ended = LedgerNow(s);
  record.Result = outcome;
  try {
    s.Devices.Ledger->Record(record);
  } catch (const RunError& error) {
    return "Not in the ledger: " + error.detail;
  }
  return "";
}

}  // namespace tardex
