/*
 * Names a download's outcome and reduces a clock reading to its date.
 */
#include "door/core/records/download_ledger.hpp"

namespace tardex {

const char* OutcomeName(DownloadOutcome outcome) {
  switch (outcome) {
    case DownloadOutcome::Sent:
      return "sent";
    case DownloadOutcome::Failed:
      return "failed";
    case DownloadOutcome::Interrupted:
      return "interrupted";
  }
  // Reached only by a value outside the enumerators.
  return "failed";
}

CalendarDay DayOf(const ClockReading& r) { return {r.Year, r.Month, r.Day}; }

}  // namespace tardex
