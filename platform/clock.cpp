#include "platform/clock.hpp"

#include <ctime>

namespace tardex {

double MonotonicSeconds() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double SystemClock::Now() { return MonotonicSeconds(); }

namespace {

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  ::localtime_r(&now, &local);
  return local;
}

std::string Format(const std::tm& local, const char* format) {
  char buf[32];
  std::strftime(buf, sizeof buf, format, &local);
  return buf;
}

constexpr const char* kTimeOfDay = "%H:%M:%S";
constexpr const char* kDate = "%m-%d-%Y";

}  // namespace

std::string SystemClock::TimeOfDay() { return Format(LocalNow(), kTimeOfDay); }

std::string SystemClock::Date() { return Format(LocalNow(), kDate); }

ClockReading SystemClock::DateAndTime() {
  const std::tm local = LocalNow();
  return {Format(local, kDate), Format(local, kTimeOfDay)};
}

}  // namespace tardex
