#pragma once
// The sysop's view of the ledger: `tardex --report [DAYS]` prints the downloads of the last DAYS
// days, per day, per caller and the files fetched most.
#include <string>

#include "door/core/records/download_ledger.hpp"

namespace tardex {

class SqliteLedger;

// The day `days` before `day` on the calendar.
CalendarDay DaysBefore(const CalendarDay& day, int days);

// The report as text for the sysop's terminal, names and files as the drop files and catalogues
// spelt them (the caller of the report shows them harmlessly). Throws RunError when the ledger
// cannot be read or holds what the door never writes.
std::string LedgerReport(SqliteLedger& ledger, const CalendarDay& first_day, const CalendarDay& last_day);

// `tardex --report DAYS`: the report of tardex.db in `folder` for today and the DAYS - 1 days
// before it, on standard output; a ledger that is missing or unreadable is named on standard
// error. Returns the program's exit status.
int PrintLedgerReport(const std::string& folder, int days);

}  // namespace tardex
