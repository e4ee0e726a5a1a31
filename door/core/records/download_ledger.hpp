#pragma once
// The door's record of every download it starts, finished or not: what a caller fetched today on
// any node, where the drop file does not say. A session without one records nothing.
#include <optional>
#include <string>

#include "platform/devices.hpp"

namespace tardex {

// How a download ended: the file reached the caller, the transfer failed, or the session ended
// before the result was known (a hang-up, the board's signal, the caller's time, a door killed
// outright). A download is written as interrupted when it starts, and given its outcome when it
// ends: a door that never gets that far leaves it so, and every reader takes it as it stands.
enum class DownloadOutcome { Sent, Failed, Interrupted };

// The ledger's word for an outcome ("sent", "failed", "interrupted").
const char* OutcomeName(DownloadOutcome outcome);

struct DownloadRecord {
  std::string Caller;
  long long UserNumber = 0;  // 0 when the drop file gives none
  int Node = 0;              // 0 when the door was given none
  std::string File;
  int Area = 0;
  long long Bytes = 0;
  std::string Protocol;
  // Readings of the board's local clock. The download belongs to the day it ended on; one that
  // never ended, to the day it started on, with no end.
  ClockReading Started;
  std::optional<ClockReading> Ended;
  DownloadOutcome Result = DownloadOutcome::Failed;
  // The files of one batch share a mark: the row of its first file. 0: a file on its own;
  // kStartsBatch: this row is a batch's first, and its own row is the mark.
  long long Batch = 0;
};

inline constexpr long long kStartsBatch = -1;

// A day of the board's calendar: what a caller's allowance is counted by.
struct CalendarDay {
  int Year = 0;
  int Month = 0;  // 1-12
  int Day = 0;    // 1-31
  bool operator==(const CalendarDay&) const = default;
};

// The day a reading of the clock falls on.
CalendarDay DayOf(const ClockReading& reading);

// One call of a caller to the door: begun as the caller's clock starts, given its end on every
// way out. A door killed outright leaves its call without an end: read as a call whose end is not
// known (the report counts it by the day it began on).
struct CallRecord {
  std::string Caller;
  long long UserNumber = 0;  // 0 when the drop file gives none
  int Node = 0;              // 0 when the door was given none
  ClockReading Started;
};

struct DayTotals {
  long long Files = 0;
  long long Bytes = 0;
};

class DownloadLedger {
 public:
  virtual ~DownloadLedger() = default;
  // Writes one download, whole or not at all. Throws RunError when it cannot.
  virtual void Record(const DownloadRecord& download) = 0;
  // Writes the download as it starts, interrupted and without an end, and returns its row for
  // Finish. Throws RunError when it cannot.
  virtual long long Begin(const DownloadRecord& download) = 0;
  // Gives the row Begin wrote what the download ended as (its bytes, end and outcome); a row no
  // longer there is written anew. Throws RunError when it cannot.
  virtual void Finish(long long row, const DownloadRecord& download) = 0;
  // The caller's successful downloads on `day`, on every node: those of the user number, and
  // those of the name (ignoring case) that were recorded without one; by the name alone when the
  // caller has no number. Throws RunError when the ledger cannot be read.
  virtual DayTotals Day(const CalendarDay& day, long long user_number, const std::string& caller) = 0;

  // The caller's calls. A ledger that keeps none records nothing and knows of no earlier call.
  // Writes the call as it begins, without an end, and returns its row for EndCall. Throws RunError
  // when it cannot.
  virtual long long BeginCall(const CallRecord&) { return 0; }
  // Gives the row BeginCall wrote its end. Throws RunError when it cannot.
  virtual void EndCall(long long /*row*/, const ClockReading& /*ended*/) {}
  // When the same caller's latest call before the call of `row` began (ended or not), matched as
  // Day matches a caller; nothing for his first call. Throws RunError when it cannot be read.
  virtual std::optional<ClockReading> PreviousCall(long long /*row*/, long long /*user_number*/,
                                                   const std::string& /*caller*/) {
    return std::nullopt;
  }
};

}  // namespace tardex
