/*
 * Builds the sysop's report as plain text in fixed-width columns and prints it. The path starts
 * from a folder and a number of days, turns them into a first and last day, opens the ledger
 * read-only and joins a downloads part and a calls part into one string. The database does the
 * grouping and sorting, while the totals under the day tables are added up here. Failures travel
 * as RunError to the printing function, which turns them into one line on standard error and exit
 * status 1.
 */
#include "door/ledger/ledger_report.hpp"

#include <langinfo.h>
#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

#include "door/core/records/errors.hpp"
#include "door/ledger/sqlite_ledger.hpp"
#include "platform/clock.hpp"
#include "platform/console.hpp"
#include "platform/file_names.hpp"

namespace tardex {

namespace {

constexpr int kTopFiles = 10;
constexpr std::size_t kNameWidth = 30;

// Cuts as well as pads, so a name of 40 bytes in a column of 30 loses its last 10 and the columns
// after it stay in line.
std::string Left(std::string_view text, std::size_t width) {
  std::string cell(text.substr(0, width));
  cell.resize(width, ' ');
  return cell;
}

// Never cuts: a figure wider than its column pushes the row out of line rather than showing a
// wrong number.
std::string Right(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Right(long long number, std::size_t width) { return Right(std::to_string(number), width); }

// The days' figures are summed in 64 bits; a total beyond them comes only from a damaged ledger.
void AddTo(long long& total, long long value) {
  if (__builtin_add_overflow(total, value, &total))
    throw RunError{kFileAccessError, "the ledger's totals are beyond counting: is tardex.db damaged?"};
}

}  // namespace

CalendarDay DaysBefore(const CalendarDay& day, int days) {
  std::tm tm{};
  tm.tm_year = day.Year - 1900;
  tm.tm_mon = day.Month - 1;
  // May be zero or negative, which mktime carries into the month and year: 1 March 2024 less 1 day
  // is day 0 of March and comes back as 29 February.
  tm.tm_mday = day.Day - days;
  tm.tm_hour = 12;  // noon: a change of summer time never moves the date
  tm.tm_isdst = -1;
  std::mktime(&tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

namespace {

std::string DownloadsReport(SqliteLedger& ledger, const CalendarDay& first_day, const CalendarDay& last_day) {
  std::string out = "Downloads through the door from " + LedgerDayText(first_day) + " to " +
                    LedgerDayText(last_day) + "\n\n";
  // Comes before any sum, so a damaged row in these days stops the report instead of bending its
  // figures.
  ledger.CheckRows(first_day, last_day);
  const auto days = ledger.PerDay(first_day, last_day);
  // Days with nothing but failed downloads still have a line, so this means no rows at all.
  if (days.empty()) return out + "No downloads in these days.\n";

  out += Left("Day", 12) + Right("Files", 7) + Right("Failed", 8) + Right("Bytes", 14) + "\n";
  SqliteLedger::DayLine total{"Total"};
  for (const auto& d : days) {
    out += Left(d.Day, 12) + Right(d.Files, 7) + Right(d.Failed, 8) + Right(d.Bytes, 14) + "\n";
    AddTo(total.Files, d.Files), AddTo(total.Failed, d.Failed), AddTo(total.Bytes, d.Bytes);
  }
  out +=
      Left(total.Day, 12) + Right(total.Files, 7) + Right(total.Failed, 8) + Right(total.Bytes, 14) + "\n\n";

  out += Left("Caller", kNameWidth) + Right("User", 7) + Right("Files", 7) + Right("Failed", 8) +
         Right("Bytes", 14) + "\n";
  // Lines are grouped by number and exact name, so one user number under two spellings gets two
  // lines.
  for (const auto& c : ledger.PerCaller(first_day, last_day))
    out += Left(c.Caller, kNameWidth) + Right(c.UserNumber > 0 ? std::to_string(c.UserNumber) : "-", 7) +
           Right(c.Files, 7) + Right(c.Failed, 8) + Right(c.Bytes, 14) + "\n";

  const auto files = ledger.TopFiles(first_day, last_day, kTopFiles);
  // Only downloads that succeeded are ranked, so the table and its heading are left out when every
  // one failed.
  if (files.empty()) return out;
  out +=
      "\n" + Left("Top files", kNameWidth) + Right("Area", 7) + Right("Files", 7) + Right("Bytes", 14) + "\n";
  for (const auto& f : files)
    out += Left(f.File, kNameWidth) + Right(f.Area, 7) + Right(f.Files, 7) + Right(f.Bytes, 14) + "\n";
  return out;
}

// A call a killed door left without an end is counted by the day it began on, and shown apart.
std::string CallsReport(SqliteLedger& ledger, const CalendarDay& first_day, const CalendarDay& last_day) {
  const auto days = ledger.CallsPerDay(first_day, last_day);
  if (days.empty()) return "\nNo calls in these days.\n";
  std::string out = "\n" + Left("Calls on", 12) + Right("Calls", 7) + Right("No end", 8) + "\n";
  SqliteLedger::CallDayLine total{"Total"};
  for (const auto& d : days) {
    // A call still going on has no end either and is counted under both headings.
    out += Left(d.Day, 12) + Right(d.Calls, 7) + Right(d.Unended, 8) + "\n";
    AddTo(total.Calls, d.Calls), AddTo(total.Unended, d.Unended);
  }
  return out + Left(total.Day, 12) + Right(total.Calls, 7) + Right(total.Unended, 8) + "\n";
}

}  // namespace

std::string LedgerReport(SqliteLedger& ledger, const CalendarDay& first_day, const CalendarDay& last_day) {
  return DownloadsReport(ledger, first_day, last_day) + CallsReport(ledger, first_day, last_day);
}

int PrintLedgerReport(const std::string& folder, int days) {
  const std::string path = ResolvePath(folder, kLedgerName);
  // A read-only open cannot create the file, so a missing ledger gets its own message here.
  if (::access(path.c_str(), F_OK) != 0) {
    std::fprintf(stderr, "tardex: no ledger in %s yet: the door makes %s when it first serves a caller\n",
                 folder.c_str(), kLedgerName);
    return 1;
  }
  SystemClock clock;
  const CalendarDay today = DayOf(clock.WallTime());
  std::string report;
  try {
    SqliteLedger ledger(path, SqliteLedger::Mode::ReadOnly);
    // Both ends count: 7 days on 10 March run from 4 March to 10 March, and 1 day is today alone.
    report = LedgerReport(ledger, DaysBefore(today, days - 1), today);
  } catch (const RunError& error) {
    std::fprintf(stderr, "tardex: %s\n", error.Detail.c_str());
    return 1;
  }
  // Names come from drop files and catalogues: shown, never obeyed by the sysop's terminal.
  std::setlocale(LC_CTYPE, "");
  // Depends on the setlocale call before it, since a program starts in the C locale whatever the
  // terminal uses.
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  std::fputs(LocalOutsideText(report, utf8).c_str(), stdout);
  return 0;
}

}  // namespace tardex
