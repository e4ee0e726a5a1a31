// The download ledger in SQLite: the day's figures a caller brings to the next call, on any node.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "door/core/errors.hpp"
#include "door/ledger/ledger_report.hpp"
#include "door/ledger/sqlite_ledger.hpp"

namespace tardex {
namespace {

namespace fs = std::filesystem;

class LedgerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tardex-ledger-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    path_ = dir_ + "/tardex.db";
  }
  void TearDown() override { fs::remove_all(dir_); }

  static DownloadRecord Download(std::string caller, long long user, int node, std::string file,
                                 long long bytes, std::string ended, bool succeeded = true) {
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

  std::string dir_;
  std::string path_;
};

TEST_F(LedgerTest, TheDayCountsEveryNodeAndEndsAtMidnight) {
  {
    SqliteLedger ledger(path_);
    ledger.Record(Download("Jane Caller", 12, 1, "OLD.ZIP", 5000, "2026-12-21 23:59:59"));
    ledger.Record(Download("Jane Caller", 12, 1, "A.ZIP", 1000, "2026-12-22 00:00:00"));
    ledger.Record(Download("Jane Caller", 12, 2, "B.ZIP", 2000, "2026-12-22 14:00:00"));
    ledger.Record(Download("Jane Caller", 12, 2, "C.ZIP", 4000, "2026-12-22 14:05:00", false));
    ledger.Record(Download("Jim Other", 13, 1, "D.ZIP", 8000, "2026-12-22 15:00:00"));
    // A node whose drop file has no user numbers: the caller is known by name, in any case.
    ledger.Record(Download("JANE CALLER", 0, 3, "E.ZIP", 300, "2026-12-22 16:00:00"));
    ledger.Record(Download("RBBS CALLER", 0, 3, "F.ZIP", 70, "2026-12-22 16:00:00"));
  }
  SqliteLedger ledger(path_);  // what the next call finds
  const struct {
    long long user;
    const char* caller;
    const char* day;
    DayTotals totals;
  } cases[] = {
      {12, "Jane Caller", "2026-12-22", {3, 3300}},
      {12, "another name the board now shows", "2026-12-22", {2, 3000}},
      {12, "Jane Caller", "2026-12-21", {1, 5000}},
      {12, "Jane Caller", "2026-12-23", {0, 0}},
      {13, "Jim Other", "2026-12-22", {1, 8000}},
      {0, "rbbs caller", "2026-12-22", {1, 70}},
      {0, "jane caller", "2026-12-22", {3, 3300}},
      {13, "Jane Caller", "2026-12-22", {2, 8300}},  // another number is another caller
  };
  for (const auto& c : cases) {
    const DayTotals got = ledger.Day(c.day, c.user, c.caller);
    EXPECT_EQ(got.Files, c.totals.Files) << c.user << " " << c.caller << " " << c.day;
    EXPECT_EQ(got.Bytes, c.totals.Bytes) << c.user << " " << c.caller << " " << c.day;
  }
}

TEST_F(LedgerTest, NamesFromOutsideAreValuesNotStatements) {
  SqliteLedger ledger(path_);
  const std::string name = "O'Brien'); DROP TABLE downloads; --";
  ledger.Record(Download(name, 0, 1, "X'.ZIP", 10, "2026-12-22 10:00:00"));
  ledger.Record(Download(name, 0, 1, "Y.ZIP", 20, "2026-12-22 11:00:00"));
  EXPECT_EQ(ledger.Day("2026-12-22", 0, name).Files, 2);
  EXPECT_EQ(ledger.TopFiles("2026-12-22", "2026-12-22", 10)[1].File, "X'.ZIP");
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
              Download("Jane Caller", 12, node, "F" + std::to_string(i), 100, "2026-12-22 12:00:00"));
      } catch (const RunError& error) {
        std::fprintf(stderr, "node %d: %s\n", node, error.detail.c_str());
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
  EXPECT_EQ(ledger.Day("2026-12-22", 12, "").Files, kNodes * kRows);
  EXPECT_EQ(ledger.Day("2026-12-22", 12, "").Bytes, kNodes * kRows * 100);
}

TEST_F(LedgerTest, AMissingLedgerIsNamedAndNotCreatedForTheReport) {
  try {
    SqliteLedger ledger(path_, SqliteLedger::Mode::ReadOnly);
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.code, kFileAccessError);
    EXPECT_EQ(error.detail.rfind(path_ + ": ", 0), 0u) << error.detail;
  }
  EXPECT_FALSE(fs::exists(path_));
  try {
    SqliteLedger ledger(dir_ + "/no-such-folder/tardex.db");
    FAIL();
  } catch (const RunError& error) {
    EXPECT_EQ(error.code, kFileAccessError);
  }
}

TEST_F(LedgerTest, TheReportShowsDaysCallersAndTopFiles) {
  {
    SqliteLedger ledger(path_);
    ledger.Record(Download("Before The Report", 9, 1, "GONE.ZIP", 1, "2026-12-15 23:59:59"));
    ledger.Record(Download("Jane Caller", 12, 1, "STARFALL.ZIP", 40000, "2026-12-16 00:00:01"));
    ledger.Record(Download("Jane Caller", 12, 2, "STARFALL.ZIP", 40000, "2026-12-22 09:00:00"));
    ledger.Record(Download("Jane Caller", 12, 2, "ORBIT.ZIP", 500, "2026-12-22 09:30:00", false));
    ledger.Record(Download("Jim Other", 13, 3, "ORBIT.ZIP", 500, "2026-12-22 10:00:00"));
  }
  SqliteLedger ledger(path_, SqliteLedger::Mode::ReadOnly);
  EXPECT_EQ(LedgerReport(ledger, DaysBefore("2026-12-22", 6), "2026-12-22"),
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
            "ORBIT.ZIP                           1      1           500\n");
  EXPECT_EQ(LedgerReport(ledger, "2027-01-01", "2027-01-07"),
            "Downloads through the door from 2027-01-01 to 2027-01-07\n\nNo downloads in these days.\n");
}

TEST(DaysBefore, CountsBackOverMonthsAndYears) {
  EXPECT_EQ(DaysBefore("2026-12-22", 0), "2026-12-22");
  EXPECT_EQ(DaysBefore("2026-03-01", 1), "2026-02-28");
  EXPECT_EQ(DaysBefore("2028-03-01", 1), "2028-02-29");
  EXPECT_EQ(DaysBefore("2027-01-03", 7), "2026-12-27");
}

}  // namespace
}  // namespace tardex
