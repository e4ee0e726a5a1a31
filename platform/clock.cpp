/*
 * Reads monotonic time as fractional seconds and wall time as local calendar fields, which two
 * helpers format as zero-padded text.
 */
#include "platform/clock.hpp"

#include <cstdio>
#include <ctime>

namespace tardex {

double MonotonicSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double SystemClock::Now() { return MonotonicSeconds(); }

ClockReading SystemClock::WallTime() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  ::localtime_r(&now, &local);
  // The tm structure counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

std::string DateText(const ClockReading& r) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", r.Month, r.Day, r.Year);
  return buf;
}

std::string TimeOfDayText(const ClockReading& r) {
  char buf[32];
  // Hour 9, minute 5, second 7 gives 09:05:07.
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", r.Hour, r.Minute, r.Second);
  return buf;
}

}  // namespace tardex
