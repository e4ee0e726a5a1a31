/*
 * Rations log lines by kind with token buckets, refilled from the times the callers pass in. Admit
 * and HeldBack take the lock and decide what text may go out; Write and Flush print that text
 * after the lock is released, so a slow standard error holds up no other thread's decision.
 */
#include "web/log_limiter.hpp"

#include <chrono>
#include <cstdio>

namespace tardex::web {

long long SteadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

std::string Held(long long dropped) {
  return "tardex-web: (" + std::to_string(dropped) + " more such lines not shown)\n";
}

}  // namespace

void LogLimiter::Refill(Bucket& bucket, long long now_ms) {
  // A bucket starts full with Refilled at -1, so its first use only sets the clock. After that
  // tokens come in fractions: 1500 ms adds half a token.
  if (bucket.Refilled >= 0) {
    bucket.Tokens += static_cast<double>(now_ms - bucket.Refilled) / kRefillMs;
    if (bucket.Tokens > kBurst) bucket.Tokens = kBurst;
  }
  bucket.Refilled = now_ms;
}

std::string LogLimiter::Admit(LogKind kind, const std::string& line, long long now_ms) {
  const std::lock_guard<std::mutex> lock(mutex_);
  Bucket& bucket = buckets_[static_cast<int>(kind)];
  Refill(bucket, now_ms);
  if (bucket.Tokens < 1) {
    ++bucket.Dropped;
    return {};
  }
  bucket.Tokens -= 1;
  std::string text = "tardex-web: " + line + "\n";
  if (bucket.Dropped > 0) {
    text = Held(bucket.Dropped) + text;
    bucket.Dropped = 0;
  }
  return text;
}

std::string LogLimiter::HeldBack(long long now_ms) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  for (Bucket& bucket : buckets_) {
    Refill(bucket, now_ms);
    // Telling a count costs a token, as a line does; with less than one token the count stays for
    // a later call.
    if (bucket.Dropped == 0 || bucket.Tokens < 1) continue;
    bucket.Tokens -= 1;
    text += Held(bucket.Dropped);
    bucket.Dropped = 0;
  }
  return text;
}

void LogLimiter::Flush(long long now_ms) {
  const std::string text = HeldBack(now_ms);
  if (!text.empty()) std::fputs(text.c_str(), stderr);
}

void LogLimiter::Write(LogKind kind, const std::string& line, long long now_ms) {
  const std::string text = Admit(kind, line, now_ms);
  if (!text.empty()) std::fputs(text.c_str(), stderr);
}

}  // namespace tardex::web
