// The download ledger tardex.db as a sysop's disk may hold it: either the whole file, any bytes
// at all (an input that starts as SQLite's own files do), or rows of any values and types in a
// table of the door's layout, of today or of the time before the downloads had an outcome.
//
// The rows form: a first line "old" or "new" (the layout), then one row a line, its values
// between "|": day, caller, user number, bytes, succeeded, outcome. A value that reads whole as a
// 64-bit number goes in as one, a real as a real, anything else as text.
//
// The door then opens the ledger as a node does (bringing an old layout up to date), records one
// download and reads the caller's day, and the sysop's report is made from it. Each may refuse
// with a RunError; nothing else may happen, and a recorded download is in the caller's day.
#include <sqlite3.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "door/core/records/errors.hpp"
#include "door/ledger/ledger_report.hpp"
#include "door/ledger/sqlite_ledger.hpp"
#include "fuzz/support/fuzz_support.hpp"

using namespace tardex;

namespace {

constexpr std::string_view kSqliteHeader{"SQLite format 3\0", 16};

constexpr const char* kOldLayout =
    "CREATE TABLE downloads (id INTEGER PRIMARY KEY, day TEXT NOT NULL, caller TEXT NOT NULL,"
    " user_number INTEGER NOT NULL, node INTEGER NOT NULL, file TEXT NOT NULL, area INTEGER NOT NULL,"
    " bytes INTEGER NOT NULL, protocol TEXT NOT NULL, started TEXT NOT NULL, ended TEXT NOT NULL,"
    " succeeded INTEGER NOT NULL)";
constexpr const char* kNewLayout =
    "CREATE TABLE downloads (id INTEGER PRIMARY KEY, day TEXT NOT NULL, caller TEXT NOT NULL,"
    " user_number INTEGER NOT NULL, node INTEGER NOT NULL, file TEXT NOT NULL, area INTEGER NOT NULL,"
    " bytes INTEGER NOT NULL, protocol TEXT NOT NULL, started TEXT NOT NULL, ended TEXT NOT NULL,"
    " succeeded INTEGER NOT NULL, outcome TEXT NOT NULL DEFAULT '')";

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> values;
  std::size_t from = 0;
  while (true) {
    const std::size_t bar = line.find('|', from);
    values.push_back(line.substr(from, bar == std::string::npos ? std::string::npos : bar - from));
    if (bar == std::string::npos) return values;
    from = bar + 1;
  }
}

void BindValue(sqlite3_stmt* insert, int i, const std::string& value) {
  if (!value.empty()) {
    char* end = nullptr;
    errno = 0;
    const long long whole = std::strtoll(value.c_str(), &end, 10);
    if (errno == 0 && *end == '\0') {
      sqlite3_bind_int64(insert, i, whole);
      return;
    }
    const double real = std::strtod(value.c_str(), &end);
    if (*end == '\0') {
      sqlite3_bind_double(insert, i, real);
      return;
    }
  }
  sqlite3_bind_text(insert, i, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
}

// Lays out the rows of the input; a row the table refuses (a missing value) is left out.
void WriteRows(const std::string& path, std::string rows) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) fuzz::Finding("a scratch database cannot be made");
  const bool old_layout = fuzz::TakeLine(rows) == "old";
  sqlite3_exec(db, old_layout ? kOldLayout : kNewLayout, nullptr, nullptr, nullptr);
  const char* sql = old_layout
                        ? "INSERT INTO downloads (day, caller, user_number, bytes, succeeded, node, file,"
                          " area, protocol, started, ended) VALUES (?1, ?2, ?3, ?4, ?5, 1, 'F', 1, 'Z',"
                          " '', '')"
                        : "INSERT INTO downloads (day, caller, user_number, bytes, succeeded, outcome, node,"
                          " file, area, protocol, started, ended) VALUES (?1, ?2, ?3, ?4, ?5, ?6, 1,"
                          " 'F', 1, 'Z', '', '')";
  sqlite3_stmt* insert = nullptr;
  sqlite3_prepare_v2(db, sql, -1, &insert, nullptr);
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  for (int n = 0; insert && !rows.empty() && n < 1000; ++n) {
    const std::vector<std::string> values = Split(fuzz::TakeLine(rows));
    const int count = old_layout ? 5 : 6;
    for (int i = 0; i < count; ++i)
      BindValue(insert, i + 1, i < static_cast<int>(values.size()) ? values[i] : "");
    sqlite3_step(insert);
    sqlite3_reset(insert);
  }
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(insert);
  sqlite3_close(db);
}

// What a node does with the ledger: the day's figures before and after one download of its own.
void ServeACaller(const std::string& path) {
  SqliteLedger ledger(path);
  const DayTotals before = ledger.Day({2026, 12, 22}, 2, "Jane Caller");
  DownloadRecord download{"Jane Caller",
                          2,
                          3,
                          "SMALL.TXT",
                          1,
                          5000,
                          "Zmodem",
                          {2026, 12, 22, 10, 0, 0},
                          ClockReading{2026, 12, 22, 10, 1, 0},
                          DownloadOutcome::Sent};
  // Begun, the download is interrupted and no part of the day; ended, it is.
  const long long row = ledger.Begin(download);
  const DayTotals begun = ledger.Day({2026, 12, 22}, 2, "Jane Caller");
  if (begun.Files != before.Files || begun.Bytes != before.Bytes)
    fuzz::Finding("a download not yet ended counts in the caller's day");
  ledger.Finish(row, download);
  const DayTotals after = ledger.Day({2026, 12, 22}, 2, "Jane Caller");
  if (after.Files < 1 || (before.Files < INT64_MAX && after.Files <= before.Files))
    fuzz::Finding("a recorded download is not in the caller's day");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string path = fuzz::ScratchFolder() + "/tardex.db";
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fuzz::RemoveFile(path + suffix);
  if (input.compare(0, kSqliteHeader.size(), kSqliteHeader) == 0)
    fuzz::WriteFile(path, input);
  else
    WriteRows(path, input);
  try {
    SqliteLedger ledger(path, SqliteLedger::Mode::ReadOnly);
    LedgerReport(ledger, {0, 0, 0}, {9999, 99, 99});
  } catch (const RunError&) {
    // Named for the sysop: a damaged ledger is refused, not added up.
  }
  try {
    ServeACaller(path);
  } catch (const RunError&) {
  }
  try {
    SqliteLedger ledger(path, SqliteLedger::Mode::ReadOnly);
    LedgerReport(ledger, {2026, 12, 22}, {2026, 12, 22});
  } catch (const RunError&) {
  }
  return 0;
}
