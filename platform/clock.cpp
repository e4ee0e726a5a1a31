#include "platform/clock.hpp"

#include <ctime>

namespace tardex {

double SystemClock::Now() {
  timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

namespace {
std::string Format(const char* format) {
  const std::time_t now = std::time(nullptr);
  std::tm local;
  ::localtime_r(&now, &local);
  char buf[32];
  std::strftime(buf, sizeof buf, format, &local);
  return buf;
}
}  // namespace

std::string SystemClock::TimeOfDay() { return Format("%H:%M:%S"); }

std::string SystemClock::Date() { return Format("%m-%d-%Y"); }

}  // namespace tardex
