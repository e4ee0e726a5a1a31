#pragma once
// Lines for the sysop's log (standard error, the journal under systemd) without letting a flood
// fill it: each kind of line has a bucket of kBurst lines, refilled one every kRefillMs; a line
// that finds its bucket empty is counted instead, and the count is told with the next line let
// through. Several server threads write at once.
#include <mutex>
#include <string>

namespace tardex::web {

enum class LogKind { NotFound, Refused, Link, Server };

class LogLimiter {
 public:
  static constexpr int kBurst = 20;
  static constexpr long long kRefillMs = 3000;

  // Writes `line` (one line, no line end) when its kind may; the time is the caller's, in
  // milliseconds on any steady clock.
  void Write(LogKind kind, const std::string& line, long long now_ms);

  // What Write would write, without writing it: the text with its line end, or nothing.
  std::string Admit(LogKind kind, const std::string& line, long long now_ms);

  // The count of the lines held back, for each kind whose bucket has refilled since: a flood that
  // has ended is still told of, without waiting for a line of its kind.
  void Flush(long long now_ms);
  std::string HeldBack(long long now_ms);

 private:
  struct Bucket {
    double Tokens = kBurst;
    long long Refilled = -1;
    long long Dropped = 0;
  };
  static void Refill(Bucket& bucket, long long now_ms);
  std::mutex mutex_;
  Bucket buckets_[4];
};

// Milliseconds on the steady clock, for LogLimiter.
long long SteadyMs();

}  // namespace tardex::web
