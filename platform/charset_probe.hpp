#pragma once
// Asking the caller's terminal whether it speaks UTF-8: the cursor's position is asked for
// before and after one character written as two UTF-8 bytes. A UTF-8 terminal moves one
// column, a code page 437 terminal two; a terminal that does not answer within a second is
// taken for code page 437, the board's own.
#include <functional>
#include <string>
#include <vector>

#include "platform/devices.hpp"

namespace tardex {

// What the door sends to ask; it leaves the line as it found it.
std::string CharsetProbeText();

// The columns of the cursor reports in `answer` (ESC [ row ; column R); every other byte goes
// to `rest`.
std::vector<int> CursorReportColumns(const std::string& answer, std::string& rest);

// True when the terminal answered like a UTF-8 one, false when like a code page 437 one or not
// at all within `seconds`. What the caller typed meanwhile goes to `typed`; `on_wake` runs at
// every wake, so the sysop's keys are taken while the door listens.
bool DetectUtf8(LineToCaller& line, Waiter& waiter, Clock& clock, const std::function<void()>& on_wake,
                std::string& typed, double seconds = 1.0);

}  // namespace tardex
