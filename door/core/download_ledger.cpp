/*
 * Turns download outcomes and clock readings into the ledger's fixed texts.
 */
#include "door/core/download_ledger.hpp"

#include <cstdio>

#include "platform/clock.hpp"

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

std::string LedgerDay(const ClockReading& r) {
  char buf[32];
  // Zero padding makes text order date order: 2024-03-05 sorts before 2024-11-01.
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", r.Year, r.Month, r.Day);
  return buf;
}

std::string LedgerTime(const ClockReading& r) { return LedgerDay(r) + " " + TimeOfDayText(r); }

}  // namespace tardex
