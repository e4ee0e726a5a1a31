#pragma once
// The download ledger in tardex.db, shared by every node of the board: a write-ahead journal, so
// that a caller's day is read without waiting for a node's row, and a busy file is waited for.
#include <memory>
#include <string>
#include <vector>

#include "door/core/records/download_ledger.hpp"

struct sqlite3;

namespace tardex {

inline constexpr const char* kLedgerName = "tardex.db";

// The ledger's texts of the clock, as its rows hold them: "yyyy-mm-dd hh:mm:ss" and "yyyy-mm-dd".
std::string LedgerTimeText(const ClockReading& reading);
std::string LedgerDayText(const CalendarDay& day);

class SqliteLedger : public DownloadLedger {
 public:
  enum class Mode { ReadWrite, ReadOnly };
  // Opens the ledger at `path`, creating it (and its table) in ReadWrite mode when it is missing.
  // Throws RunError naming the file when it cannot.
  explicit SqliteLedger(const std::string& path, Mode mode = Mode::ReadWrite);
  ~SqliteLedger() override;
  SqliteLedger(const SqliteLedger&) = delete;
  SqliteLedger& operator=(const SqliteLedger&) = delete;

  void Record(const DownloadRecord& download) override;
  long long Begin(const DownloadRecord& download) override;
  void Finish(long long row, const DownloadRecord& download) override;
  DayTotals Day(const CalendarDay& day, long long user_number, const std::string& caller) override;
  long long BeginCall(const CallRecord& call) override;
  void EndCall(long long row, const ClockReading& ended) override;
  std::optional<ClockReading> PreviousCall(long long row, long long user_number,
                                           const std::string& caller) override;

  // What the sysop's report shows, for the days from `first_day` to `last_day`, each day as its
  // rows spell it.
  struct DayLine {
    std::string Day;
    long long Files = 0, Failed = 0, Bytes = 0;
  };
  struct CallerLine {
    std::string Caller;
    long long UserNumber = 0, Files = 0, Failed = 0, Bytes = 0;
  };
  struct FileLine {
    std::string File;
    int Area = 0;
    long long Files = 0, Bytes = 0;
  };
  std::vector<DayLine> PerDay(const CalendarDay& first_day, const CalendarDay& last_day);
  std::vector<CallerLine> PerCaller(const CalendarDay& first_day, const CalendarDay& last_day);
  struct CallDayLine {
    std::string Day;
    long long Calls = 0, Unended = 0;
  };
  // The calls begun on each day; Unended those a killed door left without an end.
  std::vector<CallDayLine> CallsPerDay(const CalendarDay& first_day, const CalendarDay& last_day);
  std::vector<FileLine> TopFiles(const CalendarDay& first_day, const CalendarDay& last_day, int count);
  // Throws RunError naming the first row of those days that the door cannot have written.
  void CheckRows(const CalendarDay& first_day, const CalendarDay& last_day);

 private:
  [[noreturn]] void Fail(const std::string& doing) const;
  void Execute(const char* sql);
  bool HasColumn(const std::string& name);
  // The number of the tables' make the ledger says it has (0 when none).
  long long TablesMake();
  // Runs the one statement `sql` in a transaction of its own, its parameters bound by `bind`;
  // returns the rows it changed. Throws RunError naming `doing` when it cannot.
  template <class Bind>
  int Write(const char* sql, const std::string& doing, Bind bind);
  std::string path_;
  sqlite3* db_ = nullptr;
};

}  // namespace tardex
