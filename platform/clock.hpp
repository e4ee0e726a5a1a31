#pragma once
#include "platform/devices.hpp"

namespace tardex {

// Seconds on the monotonic clock: the timeline of SystemClock, for the lines' own bounds on how
// long a write or a transfer may wait.
double MonotonicSeconds();

// The texts of a reading as the board shows them: mm-dd-yyyy and hh:mm:ss.
std::string DateText(const ClockReading& reading);
std::string TimeOfDayText(const ClockReading& reading);

// The machine's clock. Its timeline is the monotonic clock, which runs on through midnight and
// is not moved when someone sets the time of day.
class SystemClock : public Clock {
 public:
  double Now() override;
  ClockReading WallTime() override;
};

}  // namespace tardex
