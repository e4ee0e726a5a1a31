#include "door/ledger/sqlite_ledger.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "door/core/records/errors.hpp"
#include "platform/folder_lock.hpp"

namespace tardex {

namespace {

// A node waits this long for another node's write to end before the ledger counts as failed;
// a write is one row, so only a machine that has stopped keeps anyone waiting that long.
constexpr int kBusyTimeoutMs = 15000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS downloads ("
    " id INTEGER PRIMARY KEY,"
    " day TEXT NOT NULL,"  // the board's local day the download ended on
    " caller TEXT NOT NULL,"
    " user_number INTEGER NOT NULL,"
    " node INTEGER NOT NULL,"
    " file TEXT NOT NULL,"
    " area INTEGER NOT NULL,"
    " bytes INTEGER NOT NULL,"
    " protocol TEXT NOT NULL,"
    " started TEXT NOT NULL,"
    " ended TEXT NOT NULL,"
    " succeeded INTEGER NOT NULL,"        // 1 when the file reached the caller
    " outcome TEXT NOT NULL DEFAULT '',"  // "sent", "failed" or "interrupted"
    " batch INTEGER);"                    // the id of the batch's first row; NULL for a file alone
    "CREATE INDEX IF NOT EXISTS downloads_by_day ON downloads (day, user_number, caller);"
    // A ledger of a door that kept no calls gets the table the first time a newer door opens it.
    "CREATE TABLE IF NOT EXISTS calls ("
    " id INTEGER PRIMARY KEY,"
    " day TEXT NOT NULL,"  // the board's local day the call began on
    " caller TEXT NOT NULL,"
    " user_number INTEGER NOT NULL,"
    " node INTEGER NOT NULL,"
    " started TEXT NOT NULL,"
    " ended TEXT NOT NULL DEFAULT '');"  // empty while the call goes on, or when a killed door left it
    "CREATE INDEX IF NOT EXISTS calls_by_caller ON calls (user_number, caller);";

// Ledgers made before downloads had an outcome get the column, their rows the outcome their
// success flag gives; a door of that time still writing to the file leaves it empty, read the same.
constexpr const char* kAddOutcome =
    "ALTER TABLE downloads ADD COLUMN outcome TEXT NOT NULL DEFAULT '';"
    "UPDATE downloads SET outcome = CASE succeeded WHEN 1 THEN 'sent' ELSE 'failed' END;";

// Ledgers made before batches get the column, every row of them a file alone.
constexpr const char* kAddBatch = "ALTER TABLE downloads ADD COLUMN batch INTEGER;";

// The ledger's make, counted up whenever the door changes its tables: a ledger that already says
// this number has every table, index and column above, and its setup stops at the pragmas.
constexpr int kTablesMake = 1;

// The door writes nothing else: a row outside this was damaged (or written by hand), and the
// report says which rather than adding it up.
constexpr const char* kDamagedRow =
    "SELECT id FROM downloads WHERE day BETWEEN ?1 AND ?2 AND (typeof(bytes) != 'integer' OR bytes < 0"
    " OR typeof(succeeded) != 'integer' OR succeeded NOT IN (0, 1)) LIMIT 1";


// One prepared statement; every value from outside goes in through a parameter.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  bool ok() const { return stmt_ != nullptr; }
  Statement& Bind(int i, const std::string& text) {
    sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& Bind(int i, long long number) {
    sqlite3_bind_int64(stmt_, i, number);
    return *this;
  }
  // True while rows come; false at the end. `failed` tells an error from the end.
  bool Step(bool& failed) {
    const int rc = sqlite3_step(stmt_);
    failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    return rc == SQLITE_ROW;
  }
  long long Number(int column) { return sqlite3_column_int64(stmt_, column); }
  std::string Text(int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column))) : "";
  }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

// Every row of `sql`, its parameters bound to `values` in order, each made a line by `row`.
// `fail` is called, and throws, when the query cannot be prepared or a step fails.
template <class Row, class Fail, class... Values>
auto AllRows(sqlite3* db, const char* sql, Row row, Fail fail, const Values&... values) {
  Statement query(db, sql);
  if (!query.ok()) fail();
  int parameter = 0;
  (query.Bind(++parameter, values), ...);
  std::vector<decltype(row(query))> lines;
  bool failed = false;
  while (query.Step(failed)) lines.push_back(row(query));
  if (failed) fail();
  return lines;
}

}  // namespace

std::string LedgerDayText(const CalendarDay& day) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", day.Year, day.Month, day.Day);
  return text;
}

std::string LedgerTimeText(const ClockReading& r) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", r.Year, r.Month, r.Day, r.Hour, r.Minute,
                r.Second);
  return text;
}

SqliteLedger::SqliteLedger(const std::string& path, Mode mode) : path_(path) {
  const int flags =
      mode == Mode::ReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (sqlite3_open_v2(path.c_str(), &db_, flags | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    db_ = nullptr;
    throw RunError{kFileAccessError, path + ": " + why};
  }
  sqlite3_busy_timeout(db_, kBusyTimeoutMs);
  if (mode == Mode::ReadOnly) return;
  const FolderLock setup(path);
  try {
    Execute("PRAGMA journal_mode=WAL");
    // A download counted against tomorrow's allowance must survive a power cut as well.
    Execute("PRAGMA synchronous=FULL");
    // Every node sets the ledger up under the folder's lock, so the make read here still stands
    // when the tables are looked at.
    if (TablesMake() == kTablesMake) return;
    Execute("BEGIN IMMEDIATE");
    Execute(kSchema);
    if (!HasColumn("outcome")) Execute(kAddOutcome);
    if (!HasColumn("batch")) Execute(kAddBatch);
    Execute(("PRAGMA user_version = " + std::to_string(kTablesMake)).c_str());
    Execute("COMMIT");
  } catch (...) {
    sqlite3_close(db_);
    throw;
  }
}

SqliteLedger::~SqliteLedger() { sqlite3_close(db_); }

namespace {

// A full disk is named as the board names it, not as a file that cannot be reached.
int LedgerErrorCode(sqlite3* db) { return sqlite3_errcode(db) == SQLITE_FULL ? kDiskFull : kFileAccessError; }

}  // namespace

void SqliteLedger::Fail(const std::string& doing) const {
  throw RunError{LedgerErrorCode(db_), path_ + ": " + doing + ": " + sqlite3_errmsg(db_)};
}

void SqliteLedger::Execute(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    const int code = LedgerErrorCode(db_);
    const std::string why = sqlite3_errmsg(db_);
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    throw RunError{code, path_ + ": " + why};
  }
}

bool SqliteLedger::HasColumn(const std::string& name) {
  return !AllRows(
              db_, "SELECT 1 FROM pragma_table_info('downloads') WHERE name = ?1",
              [](Statement& row) { return row.Number(0); }, [this] { Fail("reading the table"); }, name)
              .empty();
}

long long SqliteLedger::TablesMake() {
  const auto make = AllRows(
      db_, "PRAGMA user_version", [](Statement& row) { return row.Number(0); },
      [this] { Fail("reading the ledger's make"); });
  return make.empty() ? 0 : make.front();
}

void SqliteLedger::CheckRows(const CalendarDay& first_day, const CalendarDay& last_day) {
  const auto damaged = AllRows(
      db_, kDamagedRow, [](Statement& row) { return row.Number(0); }, [this] { Fail("checking the rows"); },
      LedgerDayText(first_day), LedgerDayText(last_day));
  if (!damaged.empty())
    throw RunError{kFileAccessError, path_ + ": row " + std::to_string(damaged.front()) +
                                         " of downloads is damaged (its bytes or its success are not"
                                         " what the door writes)"};
}

template <class Bind>
int SqliteLedger::Write(const char* sql, const std::string& doing, Bind bind) {
  Execute("BEGIN IMMEDIATE");
  int changed = 0;
  {
    Statement statement(db_, sql);
    bool failed = !statement.ok();
    if (!failed) {
      bind(statement);
      statement.Step(failed);
      changed = sqlite3_changes(db_);
    }
    if (failed) {
      const int code = LedgerErrorCode(db_);
      const std::string why = sqlite3_errmsg(db_);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw RunError{code, path_ + ": " + doing + ": " + why};
    }
  }
  Execute("COMMIT");
  return changed;
}

namespace {

// A batch's first row is marked with its own id, which SQLite gives as one past the largest; the
// write is a transaction of its own, so no node can take that id meanwhile.
constexpr const char* kInsert =
    "INSERT INTO downloads (day, caller, user_number, node, file, area, bytes, protocol,"
    " started, ended, succeeded, outcome, batch)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12,"
    " CASE WHEN ?13 < 0 THEN (SELECT IFNULL(MAX(id), 0) + 1 FROM downloads) ELSE NULLIF(?13, 0) END)";

// A row that has not ended belongs to the day it started on. The day is of the same reading as the
// time beside it: a download at midnight never takes one day's date and the next's time.
std::string RowDay(const DownloadRecord& d) { return LedgerDayText(DayOf(d.Ended.value_or(d.Started))); }

// A row that has not ended has an empty end.
std::string EndText(const DownloadRecord& d) { return d.Ended ? LedgerTimeText(*d.Ended) : ""; }

void BindRow(Statement& row, const DownloadRecord& d) {
  row.Bind(1, RowDay(d))
      .Bind(2, d.Caller)
      .Bind(3, d.UserNumber)
      .Bind(4, static_cast<long long>(d.Node))
      .Bind(5, d.File)
      .Bind(6, static_cast<long long>(d.Area))
      .Bind(7, d.Bytes)
      .Bind(8, d.Protocol)
      .Bind(9, LedgerTimeText(d.Started))
      .Bind(10, EndText(d))
      .Bind(11, d.Result == DownloadOutcome::Sent ? 1LL : 0LL)
      .Bind(12, std::string(OutcomeName(d.Result)))
      .Bind(13, d.Batch);
}

}  // namespace

void SqliteLedger::Record(const DownloadRecord& d) {
  Write(kInsert, "recording " + d.File, [&d](Statement& row) { BindRow(row, d); });
}

long long SqliteLedger::Begin(const DownloadRecord& d) {
  DownloadRecord started = d;
  started.Ended.reset();
  started.Result = DownloadOutcome::Interrupted;
  Write(kInsert, "recording " + d.File, [&](Statement& row) { BindRow(row, started); });
  return sqlite3_last_insert_rowid(db_);
}

void SqliteLedger::Finish(long long id, const DownloadRecord& d) {
  const int changed = Write(
      "UPDATE downloads SET day = ?1, bytes = ?2, ended = ?3, succeeded = ?4, outcome = ?5 WHERE id = ?6",
      "recording " + d.File, [&](Statement& row) {
        row.Bind(1, RowDay(d))
            .Bind(2, d.Bytes)
            .Bind(3, EndText(d))
            .Bind(4, d.Result == DownloadOutcome::Sent ? 1LL : 0LL)
            .Bind(5, std::string(OutcomeName(d.Result)))
            .Bind(6, id);
      });
  // The sysop may have cleared the ledger meanwhile: the download is not lost for that.
  if (changed == 0) Record(d);
}

DayTotals SqliteLedger::Day(const CalendarDay& day, long long user_number, const std::string& caller) {
  const auto fail = [this] { Fail("reading the day's downloads"); };
  const auto totals = AllRows(
      db_,
      "SELECT COUNT(*), COALESCE(SUM(bytes), 0) FROM downloads WHERE day = ?1 AND succeeded = 1"
      " AND (user_number = ?2 AND ?2 > 0 OR (user_number = 0 OR ?2 = 0) AND caller = ?3 COLLATE NOCASE)",
      [](Statement& row) {
        return DayTotals{row.Number(0), row.Number(1)};
      },
      fail, LedgerDayText(day), user_number, caller);
  if (totals.empty()) fail();
  return totals.front();
}

std::vector<SqliteLedger::DayLine> SqliteLedger::PerDay(const CalendarDay& first_day,
                                                        const CalendarDay& last_day) {
  return AllRows(
      db_,
      "SELECT day, SUM(succeeded), SUM(1 - succeeded), SUM(succeeded * bytes) FROM downloads"
      " WHERE day BETWEEN ?1 AND ?2 GROUP BY day ORDER BY day",
      [](Statement& row) {
        return DayLine{row.Text(0), row.Number(1), row.Number(2), row.Number(3)};
      },
      [this] { Fail("reading the days"); }, LedgerDayText(first_day), LedgerDayText(last_day));
}

std::vector<SqliteLedger::CallerLine> SqliteLedger::PerCaller(const CalendarDay& first_day,
                                                              const CalendarDay& last_day) {
  return AllRows(
      db_,
      "SELECT caller, user_number, SUM(succeeded), SUM(1 - succeeded), SUM(succeeded * bytes)"
      " FROM downloads WHERE day BETWEEN ?1 AND ?2 GROUP BY user_number, caller"
      " ORDER BY 3 DESC, 5 DESC, caller",
      [](Statement& row) {
        return CallerLine{row.Text(0), row.Number(1), row.Number(2), row.Number(3), row.Number(4)};
      },
      [this] { Fail("reading the callers"); }, LedgerDayText(first_day), LedgerDayText(last_day));
}

std::vector<SqliteLedger::FileLine> SqliteLedger::TopFiles(const CalendarDay& first_day,
                                                           const CalendarDay& last_day, int count) {
  return AllRows(
      db_,
      "SELECT file, area, COUNT(*), SUM(bytes) FROM downloads"
      " WHERE day BETWEEN ?1 AND ?2 AND succeeded = 1 GROUP BY file, area"
      " ORDER BY 3 DESC, 4 DESC, file LIMIT ?3",
      [](Statement& row) {
        return FileLine{row.Text(0), static_cast<int>(row.Number(1)), row.Number(2), row.Number(3)};
      },
      [this] { Fail("reading the files"); }, LedgerDayText(first_day), LedgerDayText(last_day),
      static_cast<long long>(count));
}

// The caller's calls, beside the downloads and matched as they are: by the user number, or by
// the name when either side has none.
namespace {

constexpr const char* kSameCaller =
    " AND (user_number = ?2 AND ?2 > 0 OR (user_number = 0 OR ?2 = 0) AND caller = ?3 COLLATE NOCASE)";

std::optional<ClockReading> ReadingOfText(const std::string& text) {
  ClockReading r;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &r.Year, &r.Month, &r.Day, &r.Hour, &r.Minute,
                  &r.Second) != 6)
    return std::nullopt;
  return r;
}

}  // namespace

long long SqliteLedger::BeginCall(const CallRecord& call) {
  Write("INSERT INTO calls (day, caller, user_number, node, started) VALUES (?1, ?2, ?3, ?4, ?5)",
        "recording the call", [&](Statement& row) {
          row.Bind(1, LedgerDayText(DayOf(call.Started)))
              .Bind(2, call.Caller)
              .Bind(3, call.UserNumber)
              .Bind(4, static_cast<long long>(call.Node))
              .Bind(5, LedgerTimeText(call.Started));
        });
  return sqlite3_last_insert_rowid(db_);
}

void SqliteLedger::EndCall(long long id, const ClockReading& ended) {
  Write("UPDATE calls SET ended = ?1 WHERE id = ?2", "recording the call's end",
        [&](Statement& row) { row.Bind(1, LedgerTimeText(ended)).Bind(2, id); });
}

std::optional<ClockReading> SqliteLedger::PreviousCall(long long id, long long user_number,
                                                       const std::string& caller) {
  const std::string sql =
      std::string("SELECT started FROM calls WHERE id < ?1") + kSameCaller + " ORDER BY id DESC LIMIT 1";
  const auto started = AllRows(
      db_, sql.c_str(), [](Statement& row) { return row.Text(0); }, [this] { Fail("reading the calls"); },
      id, user_number, caller);
  if (started.empty()) return std::nullopt;
  return ReadingOfText(started.front());
}

std::vector<SqliteLedger::CallDayLine> SqliteLedger::CallsPerDay(const CalendarDay& first_day,
                                                                 const CalendarDay& last_day) {
  // The report opens the ledger read-only: one no door of today has opened has no calls yet.
  const auto fail = [this] { Fail("reading the calls"); };
  if (AllRows(
          db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'calls'",
          [](Statement& row) { return row.Number(0); }, fail)
          .empty())
    return {};
  return AllRows(
      db_,
      "SELECT day, COUNT(*), SUM(ended = '') FROM calls WHERE day BETWEEN ?1 AND ?2 GROUP BY day ORDER BY day",
      [](Statement& row) {
        return CallDayLine{row.Text(0), row.Number(1), row.Number(2)};
      },
      fail, LedgerDayText(first_day), LedgerDayText(last_day));
}

}  // namespace tardex
