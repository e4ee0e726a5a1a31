// The download ledger in SQLite: the day's figures a caller brings to the next call, on any node.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "door/core/records/errors.hpp"
#include "door/ledger/ledger_report.hpp"
#include "door/ledger/sqlite_ledger.hpp"

namespace tardex {
namespace {

namespace fs = std::filesystem;

class LedgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/tardex-ledger-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    path_ = dir_ + "/tardex.db";
  }
  void TearDown() override { fs::remove_all(dir_); }

  static DownloadRecord Download(std::string caller, long long user, int node, std::string file,
                                 long long bytes, const ClockReading& ended, bool succeeded = true) {
    return {std::move(caller),
            user,
            node,
            std::move(file),
            1,
            bytes,
            "Zmodem",
            ended,
            ended,
            succeeded ? DownloadOutcome::Sent : DownloadOutcome::Failed};
  }

  // Runs statements on the file as another program (or an older door) would.
  void Sql(const std::string& sql) {
    sqlite3* db = nullptr;
    // ASSERT leaves only this function when it fails, not the test that called it, and it can
    // stand only in a function returning void.
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    // SQLite allocates the error text, so SQLite must free it; on success the pointer is null,
    // which sqlite3_free accepts.
    sqlite3_free(error);
    sqlite3_close(db);
  }
  // Gives each row as file, outcome and succeeded flag in the order of writing, read past the
  // ledger class to show what is really stored.
  std::vector<std::string> Outcomes() {
    std::vector<std::string> outcomes;
    sqlite3* db = nullptr;
    sqlite3_open(path_.c_str(), &db);
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT file || ' ' || outcome || ' ' || succeeded FROM downloads ORDER BY id", -1,
                       &query, nullptr);
    // A statement that could not be prepared leaves query null, and the list then comes back
    // empty.
    while (query && sqlite3_step(query) == SQLITE_ROW)
      outcomes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    // The statement must go before the connection, since sqlite3_close refuses to close while one
    // is still open.
    sqlite3_finalize(query);
    sqlite3_close(db);
    return outcomes;
  }

  std::string dir_;
  std::string path_;
};

// The table as the door made it before downloads had an outcome, with one row of each kind.
const char* kLedgerWithoutOutcomes =
    "CREATE TABLE downloads (id INTEGER PRIMARY KEY, day TEXT NOT NULL, caller TEXT NOT NULL,"
    " user_number INTEGER NOT NULL, node INTEGER NOT NULL, file TEXT NOT NULL, area INTEGER NOT NULL,"
    " bytes INTEGER NOT NULL, protocol TEXT NOT NULL, started TEXT NOT NULL, ended TEXT NOT NULL,"
    " succeeded INTEGER NOT NULL);"
    "CREATE INDEX downloads_by_day ON downloads (day, user_number, caller);"
    "INSERT INTO downloads VALUES (1, '2026-12-22', 'Jane Caller', 12, 1, 'A.ZIP', 1, 5000, 'Zmodem',"
    " '2026-12-22 09:00:00', '2026-12-22 09:01:00', 1);"
    "INSERT INTO downloads VALUES (2, '2026-12-22', 'Jane Caller', 12, 1, 'B.ZIP', 1, 700, 'Zmodem',"
    " '2026-12-22 09:02:00', '2026-12-22 09:03:00', 0);";

TEST_F(LedgerTest, TheDayCountsEveryNodeAndEndsAtMidnight) {
  {
    SqliteLedger ledger(path_);
    ledger.Record(Download("Jane Caller", 12, 1, "OLD.ZIP", 5000, {2026, 12, 21, 23, 59, 59}));
    ledger.Record(Download("Jane Caller", 12, 1, "A.ZIP", 1000, {2026, 12, 22, 0, 0, 0}));
    ledger.Record(Download("Jane Caller", 12, 2, "B.ZIP", 2000, {2026, 12, 22, 14, 0, 0}));
    ledger.Record(Download("Jane Caller", 12, 2, "C.ZIP", 4000, {2026, 12, 22, 14, 5, 0}, false));
    ledger.Record(Download("Jim Other", 13, 1, "D.ZIP", 8000, {2026, 12, 22, 15, 0, 0}));
    // A node whose drop file has no user numbers: the caller is known by name, in any case.
    ledger.Record(Download("JANE CALLER", 0, 3, "E.ZIP", 300, {2026, 12, 22, 16, 0, 0}));
    ledger.Record(Download("RBBS CALLER", 0, 3, "F.ZIP", 70, {2026, 12, 22, 16, 0, 0}));
  }
  SqliteLedger ledger(path_);  // what the next call finds
  const struct {
    long long user;
    const char* caller;
    CalendarDay day;
    DayTotals totals;
  } cases[] = {
      {12, "Jane Caller", {2026, 12, 22}, {3, 3300}},
      {12, "another name the board now shows", {2026, 12, 22}, {2, 3000}},
      {12, "Jane Caller", {2026, 12, 21}, {1, 5000}},
      {12, "Jane Caller", {2026, 12, 23}, {0, 0}},
      {13, "Jim Other", {2026, 12, 22}, {1, 8000}},
      {0, "rbbs caller", {2026, 12, 22}, {1, 70}},
      {0, "jane caller", {2026, 12, 22}, {3, 3300}},
      {13, "Jane Caller", {2026, 12, 22}, {2, 8300}},  // another number is another caller
  };
  for (const auto& c : cases) {
    const DayTotals got = ledger.Day(c.day, c.user, c.caller);
    EXPECT_EQ(got.Files, c.totals.Files) << c.user << " " << c.caller << " " << LedgerDayText(c.day);
    EXPECT_EQ(got.Bytes, c.totals.Bytes) << c.user << " " << c.caller << " " << LedgerDayText(c.day);
  }
}

TEST_F(LedgerTest, NamesFromOutsideAreValuesNotStatements) {
  SqliteLedger ledger(path_);
  const std::string name = "O'Brien'); DROP TABLE downloads; --";
  ledger.Record(Download(name, 0, 1, "X'.ZIP", 10, {2026, 12, 22, 10, 0, 0}));
  ledger.Record(Download(name, 0, 1, "Y.ZIP", 20, {2026, 12, 22, 11, 0, 0}));
  EXPECT_EQ(ledger.Day({2026, 12, 22}, 0, name).Files, 2);
  EXPECT_EQ(ledger.TopFiles({2026, 12, 22}, {2026, 12, 22}, 10)[1].File, "X'.ZIP");
}

TEST_F(LedgerTest, EightNodesWritingAtOnceLoseNoRow) {
  constexpr int kNodes = 8, kRows = 25;
  std::vector<pid_t> children;
  for (int node = 1; node <= kNodes; ++node) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int status = 0;
      try {
        // Every node opens the ledger as it starts, the first one creating it.
        SqliteLedger ledger(path_);
        for (int i = 0; i < kRows; ++i)
          ledger.Record(
              Download("Jane Caller", 12, node, "F" + std::to_string(i), 100, {2026, 12, 22, 12, 0, 0}));
      } catch (const RunError& error) {
        std::fprintf(stderr, "node %d: %s\n", node, error.Detail.c_str());
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  SqliteLedger ledger(path_);
  EXPECT_EQ(ledger.Day({2026, 12, 22}, 12, "").Files, kNodes * kRows);
  EXPECT_EQ(ledger.Day({2026, 12, 22}, 12, "").Bytes, kNodes * kRows * 100);
}

TEST_F(LedgerTest, AMissingLedgerIsNamedAndNotCreatedForTheReport) {
  try {
    SqliteLedger ledger(path_, SqliteLedger::Mode::ReadOnly);
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.Code, kFileAccessError);
    EXPECT_EQ(error.Detail.rfind(path_ + ": ", 0), 0u) << error.Detail;
  }
  EXPECT_FALSE(fs::exists(path_));
  try {
    SqliteLedger ledger(dir_ + "/no-such-folder/tardex.db");
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.Code, kFileAccessError);
  }
}

TEST_F(LedgerTest, TheReportShowsDaysCallersAndTopFiles) {
  {
    SqliteLedger ledger(path_);
    ledger.Record(Download("Before The Report", 9, 1, "GONE.ZIP", 1, {2026, 12, 15, 23, 59, 59}));
    ledger.Record(Download("Jane Caller", 12, 1, "STARFALL.ZIP", 40000, {2026, 12, 16, 0, 0, 1}));
    ledger.Record(Download("Jane Caller", 12, 2, "STARFALL.ZIP", 40000, {2026, 12, 22, 9, 0, 0}));
    ledger.Record(Download("Jane Caller", 12, 2, "ORBIT.ZIP", 500, {2026, 12, 22, 9, 30, 0}, false));
    ledger.Record(Download("Jim Other", 13, 3, "ORBIT.ZIP", 500, {2026, 12, 22, 10, 0, 0}));
  }
  SqliteLedger ledger(path_, SqliteLedger::Mode::ReadOnly);
  EXPECT_EQ(LedgerReport(ledger, DaysBefore({2026, 12, 22}, 6), {2026, 12, 22}),
            "Downloads through the door from 2026-12-16 to 2026-12-22\n"
            "\n"
            "Day           Files  Failed         Bytes\n"
            "2026-12-16        1       0         40000\n"
            "2026-12-22        2       1         40500\n"
            "Total             3       1         80500\n"
            "\n"
            "Caller                           User  Files  Failed         Bytes\n"
            "Jane Caller                        12      2       1         80000\n"
            "Jim Other                          13      1       0           500\n"
            "\n"
            "Top files                        Area  Files         Bytes\n"
            "STARFALL.ZIP                        1      2         80000\n"
            "ORBIT.ZIP                           1      1           500\n"
            "\n"
            "No calls in these days.\n");
  EXPECT_EQ(LedgerReport(ledger, {2027, 1, 1}, {2027, 1, 7}),
            "Downloads through the door from 2027-01-01 to 2027-01-07\n\nNo downloads in these days.\n"
            "\nNo calls in these days.\n");
}

// A ledger of an older door is read as it stands by the report, and brought up to date by the
// first node that opens it: its rows keep their meaning, new rows say how they ended, and a node
// still running the older door goes on writing to it.
TEST_F(LedgerTest, ALedgerWithoutOutcomesIsReadAndBroughtUpToDate) {
  Sql(kLedgerWithoutOutcomes);
  {
    SqliteLedger report(path_, SqliteLedger::Mode::ReadOnly);
    const auto days = report.PerDay({2026, 12, 22}, {2026, 12, 22});
    ASSERT_EQ(days.size(), 1u);
    EXPECT_EQ(days[0].Files, 1);
    EXPECT_EQ(days[0].Failed, 1);
  }
  {
    SqliteLedger ledger(path_);
    EXPECT_EQ(ledger.Day({2026, 12, 22}, 12, "").Bytes, 5000);
    DownloadRecord cut = Download("Jane Caller", 12, 2, "C.ZIP", 16777217, {2026, 12, 22, 10, 0, 0});
    cut.Result = DownloadOutcome::Interrupted;
    ledger.Record(cut);
    ledger.Record(Download("Jane Caller", 12, 2, "D.ZIP", 16777217, {2026, 12, 22, 10, 5, 0}));
  }
  SqliteLedger(path_).Day({2026, 12, 22}, 12, "");  // a second opening changes nothing
  Sql("INSERT INTO downloads (day, caller, user_number, node, file, area, bytes, protocol, started, ended,"
      " succeeded) VALUES ('2026-12-22', 'Jane Caller', 12, 4, 'E.ZIP', 1, 10, 'Zmodem', '', '', 1)");
  EXPECT_EQ(Outcomes(), (std::vector<std::string>{"A.ZIP sent 1", "B.ZIP failed 0", "C.ZIP interrupted 0",
                                                  "D.ZIP sent 1", "E.ZIP  1"}));
  SqliteLedger ledger(path_, SqliteLedger::Mode::ReadOnly);
  EXPECT_EQ(ledger.Day({2026, 12, 22}, 12, "").Bytes, 5000 + 16777217 + 10);
  const std::string report = LedgerReport(ledger, {2026, 12, 22}, {2026, 12, 22});
  EXPECT_NE(report.find("2026-12-22        3       2      16782227\n"), std::string::npos) << report;
}

// A download is a row from its start: interrupted, of the day it started on, with no end, until
// its end gives it all three. A row whose door never came back stays so for every reader; a row
// gone before its end is written anew. The older ledger is brought up to date first.
TEST_F(LedgerTest, ADownloadIsARowFromItsStartAndInterruptedUntilItEnds) {
  Sql(kLedgerWithoutOutcomes);
  SqliteLedger ledger(path_);
  DownloadRecord late = Download("Jane Caller", 12, 2, "LATE.ZIP", 300, {2026, 12, 22, 23, 59, 50});
  late.Ended.reset();
  const long long late_row = ledger.Begin(late);
  DownloadRecord killed = Download("Jane Caller", 12, 3, "KILLED.ZIP", 4000, {2026, 12, 22, 10, 0, 0});
  killed.Ended.reset();
  ledger.Begin(killed);
  DownloadRecord cleared = Download("Jim Other", 13, 1, "CLEARED.ZIP", 60, {2026, 12, 22, 11, 0, 0});
  cleared.Ended.reset();
  const long long cleared_row = ledger.Begin(cleared);
  EXPECT_EQ(Outcomes(), (std::vector<std::string>{"A.ZIP sent 1", "B.ZIP failed 0", "LATE.ZIP interrupted 0",
                                                  "KILLED.ZIP interrupted 0", "CLEARED.ZIP interrupted 0"}));
  EXPECT_EQ(ledger.Day({2026, 12, 22}, 12, "").Files, 1);  // A.ZIP alone

  Sql("DELETE FROM downloads WHERE file = 'CLEARED.ZIP'");
  late.Ended = ClockReading{2026, 12, 23, 0, 0, 10};
  ledger.Finish(late_row, late);
  cleared.Ended = ClockReading{2026, 12, 22, 11, 1, 0};
  cleared.Result = DownloadOutcome::Failed;
  ledger.Finish(cleared_row, cleared);
  EXPECT_EQ(Outcomes(), (std::vector<std::string>{"A.ZIP sent 1", "B.ZIP failed 0", "LATE.ZIP sent 1",
                                                  "KILLED.ZIP interrupted 0", "CLEARED.ZIP failed 0"}));
  EXPECT_EQ(ledger.Day({2026, 12, 23}, 12, "").Bytes, 300);
  EXPECT_EQ(ledger.Day({2026, 12, 22}, 12, "").Bytes, 5000);
  const std::string report = LedgerReport(ledger, {2026, 12, 22}, {2026, 12, 23});
  EXPECT_NE(report.find("2026-12-22        1       3          5000\n"), std::string::npos) << report;
  EXPECT_NE(report.find("2026-12-23        1       0           300\n"), std::string::npos) << report;
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT day || '|' || started || '|' || ended FROM downloads WHERE file = 'KILLED.ZIP'", -1,
                     &query, nullptr);
  ASSERT_EQ(sqlite3_step(query), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)), "2026-12-22|2026-12-22 10:00:00|");
  sqlite3_finalize(query);
  sqlite3_close(db);
}

// The files of a batch share the row of its first as their mark, whatever rows other nodes write
// between them; a file alone has none. A ledger of before batches gets the column, its rows alone.
TEST_F(LedgerTest, TheFilesOfABatchShareTheirFirstRowAsTheirMark) {
  Sql(kLedgerWithoutOutcomes);
  SqliteLedger ledger(path_);
  DownloadRecord first = Download("Jane Caller", 12, 1, "ONE.ZIP", 10, {2026, 12, 22, 10, 0, 0});
  first.Batch = kStartsBatch;
  const long long mark = ledger.Begin(first);
  ledger.Record(Download("Jim Other", 13, 2, "ALONE.ZIP", 20, {2026, 12, 22, 10, 0, 1}));
  DownloadRecord second = Download("Jane Caller", 12, 1, "TWO.ZIP", 30, {2026, 12, 22, 10, 0, 2});
  second.Batch = mark;
  const long long second_row = ledger.Begin(second);
  ledger.Finish(second_row, second);
  first.Batch = mark;
  ledger.Finish(mark, first);
  SqliteLedger(path_).Day({2026, 12, 22}, 12, "");  // a second opening changes nothing
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* query = nullptr;
  sqlite3_prepare_v2(db, "SELECT file || ' ' || IFNULL(batch, '-') FROM downloads ORDER BY id", -1, &query, nullptr);
  std::vector<std::string> rows;
  while (query && sqlite3_step(query) == SQLITE_ROW)
    rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
  sqlite3_finalize(query);
  sqlite3_close(db);
  const std::string m = std::to_string(mark);
  EXPECT_EQ(mark, 3);
  EXPECT_EQ(rows, (std::vector<std::string>{"A.ZIP -", "B.ZIP -", "ONE.ZIP " + m, "ALONE.ZIP -", "TWO.ZIP " + m}));
}

// What the door never writes is refused with the row that holds it, and totals beyond 64 bits
// are refused rather than wrapped round.
TEST_F(LedgerTest, ADamagedLedgerIsNamedNotAddedUp) {
  const struct {
    const char* rows;  // bytes, succeeded of rows on 2026-12-21 and 2026-12-22
    const char* says;
  } cases[] = {
      {"('2026-12-22', 'abc', 1)", "row 1 of downloads is damaged"},
      {"('2026-12-22', 5000, 1), ('2026-12-22', -4, 1)", "row 2 of downloads is damaged"},
      {"('2026-12-22', 1.5, 1)", "row 1 of downloads is damaged"},
      {"('2026-12-22', 10, 7)", "row 1 of downloads is damaged"},
      {"('2026-12-22', 9223372036854775807, 1), ('2026-12-22', 1, 1)", "integer overflow"},
      {"('2026-12-21', 9223372036854775807, 1), ('2026-12-22', 9223372036854775807, 1)",
       "the ledger's totals are beyond counting"},
  };
  for (const auto& c : cases) {
    fs::remove(path_);
    { SqliteLedger make(path_); }
    Sql(std::string(
            "INSERT INTO downloads (day, bytes, succeeded, caller, user_number, node, file, area,"
            " protocol, started, ended) SELECT column1, column2, column3, 'Jane Caller', 12, 1, 'F', 1,"
            " 'Z', '', '' FROM (VALUES ") +
        c.rows + ")");
    SqliteLedger ledger(path_, SqliteLedger::Mode::ReadOnly);
    try {
      LedgerReport(ledger, {2026, 12, 21}, {2026, 12, 22});
      ADD_FAILURE() << c.rows;
    } catch (const RunError& error) {
      EXPECT_NE(error.Detail.find(c.says), std::string::npos) << c.rows << ": " << error.Detail;
    }
  }
}

// A call is a row from the moment the caller's clock starts, without an end until the door's way
// out gives it one; a call a killed door left stays without an end and is counted all the same.
TEST_F(LedgerTest, ACallIsBegunEndedAndCountedByTheDayItBegan) {
  long long first = 0, killed = 0;
  {
    SqliteLedger ledger(path_);
    first = ledger.BeginCall({"Jane Caller", 12, 1, {2026, 12, 21, 23, 59, 0}});
    ledger.EndCall(first, {2026, 12, 22, 0, 20, 0});
    killed = ledger.BeginCall({"Jim Other", 0, 2, {2026, 12, 22, 9, 0, 0}});
    ledger.EndCall(ledger.BeginCall({"Jane Caller", 12, 3, {2026, 12, 22, 10, 0, 0}}), {2026, 12, 22, 10, 5, 0});
  }
  EXPECT_NE(first, killed);
  SqliteLedger ledger(path_, SqliteLedger::Mode::ReadOnly);
  const auto days = ledger.CallsPerDay({2026, 12, 21}, {2026, 12, 22});
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].Day, "2026-12-21");
  EXPECT_EQ(days[0].Calls, 1);
  EXPECT_EQ(days[0].Unended, 0);
  EXPECT_EQ(days[1].Calls, 2);
  EXPECT_EQ(days[1].Unended, 1);
  const std::string report = LedgerReport(ledger, {2026, 12, 21}, {2026, 12, 22});
  EXPECT_NE(report.find("No downloads in these days.\n\n"
                        "Calls on      Calls  No end\n"
                        "2026-12-21        1       0\n"
                        "2026-12-22        2       1\n"
                        "Total             3       1\n"),
            std::string::npos)
      << report;
}

// The previous call is the same caller's latest before this one, on any node, matched as the
// day's downloads are: by the user number, or by the name when a side has no number.
TEST_F(LedgerTest, ThePreviousCallIsTheSameCallersLatestBeforeThisOne) {
  SqliteLedger ledger(path_);
  ledger.BeginCall({"Jane Caller", 12, 1, {2026, 12, 20, 8, 0, 0}});
  ledger.BeginCall({"Jane Caller", 12, 2, {2026, 12, 21, 8, 0, 0}});  // never ended: still a call
  ledger.BeginCall({"Jim Other", 13, 1, {2026, 12, 21, 9, 0, 0}});
  ledger.BeginCall({"Nameless", 0, 1, {2026, 12, 21, 10, 0, 0}});
  const long long now = ledger.BeginCall({"Jane Caller", 12, 1, {2026, 12, 22, 8, 0, 0}});
  const long long later = ledger.BeginCall({"Jane Caller", 12, 1, {2026, 12, 23, 8, 0, 0}});
  struct Case {
    long long row;
    long long user;
    std::string name;
    std::optional<int> day;  // of December 2026, or no previous call
  } cases[] = {
      {now, 12, "Jane Caller", 21},  // the latest before, not the one after
      {later, 12, "jane caller", 22},
      {now, 13, "Jim Other", 21},
      {now, 0, "NAMELESS", 21},  // no number: by the name, ignoring case
      {now, 14, "Jane Caller", std::nullopt},  // another number is another caller
      {now, 0, "Nobody", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto previous = ledger.PreviousCall(c.row, c.user, c.name);
    ASSERT_EQ(previous.has_value(), c.day.has_value()) << c.name << " " << c.user;
    if (c.day) {
      EXPECT_EQ(previous->Day, *c.day) << c.name << " " << c.user;
    }
  }
  const auto previous = ledger.PreviousCall(now, 12, "Jane Caller");
  EXPECT_EQ(LedgerTimeText(*previous), "2026-12-21 08:00:00");
}

// A ledger of a door that kept no calls has none for the report, and gets the table from the
// first node of today that opens it, its downloads untouched.
TEST_F(LedgerTest, ALedgerWithoutCallsGetsTheirTable) {
  Sql(kLedgerWithoutOutcomes);
  {
    SqliteLedger report(path_, SqliteLedger::Mode::ReadOnly);
    EXPECT_TRUE(report.CallsPerDay({2026, 12, 22}, {2026, 12, 22}).empty());
  }
  SqliteLedger ledger(path_);
  const long long row = ledger.BeginCall({"Jane Caller", 12, 1, {2026, 12, 22, 11, 0, 0}});
  EXPECT_EQ(row, 1);
  EXPECT_FALSE(ledger.PreviousCall(row, 12, "Jane Caller").has_value());
  EXPECT_EQ(ledger.Day({2026, 12, 22}, 12, "").Bytes, 5000);
  EXPECT_EQ(ledger.CallsPerDay({2026, 12, 22}, {2026, 12, 22}).at(0).Calls, 1);
}

// A ledger says its tables are all there; one whose tables a sysop changed by hand and whose
// user_version was put back to 0 gets them again from the next node that opens it.
TEST_F(LedgerTest, ALedgerPutBackToNoMakeIsSetUpAgain) {
  SqliteLedger(path_).Record(Download("Jane Caller", 12, 1, "A.ZIP", 5000, {2026, 12, 22, 9, 0, 0}));
  Sql("DROP TABLE calls; PRAGMA user_version = 0");
  SqliteLedger ledger(path_);
  EXPECT_EQ(ledger.BeginCall({"Jane Caller", 12, 1, {2026, 12, 22, 11, 0, 0}}), 1);
  EXPECT_EQ(ledger.Day({2026, 12, 22}, 12, "").Bytes, 5000);
}

TEST(DaysBefore, CountsBackOverMonthsAndYears) {
  EXPECT_EQ(DaysBefore({2026, 12, 22}, 0), (CalendarDay{2026, 12, 22}));
  EXPECT_EQ(DaysBefore({2026, 3, 1}, 1), (CalendarDay{2026, 2, 28}));
  EXPECT_EQ(DaysBefore({2028, 3, 1}, 1), (CalendarDay{2028, 2, 29}));
  EXPECT_EQ(DaysBefore({2027, 1, 3}, 7), (CalendarDay{2026, 12, 27}));
}

}  // namespace
}  // namespace tardex
