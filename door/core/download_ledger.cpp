#include "door/core/download_ledger.hpp"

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
  return "failed";
}

std::string LedgerTime(const std::string& date, const std::string& time_of_day) {
  if (date.size() != 10) return date + " " + time_of_day;
  return date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2) + " " + time_of_day;
}

}  // namespace tardex
