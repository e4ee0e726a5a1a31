#pragma once
// The sysop's text window, rows 1 to 23, emptied on a black ground while the status line below
// it stays; the cursor then stands at row 1, column 1.
#include <string_view>

namespace tardex {

inline constexpr std::string_view kClearLocalWindow = "\x1b[40m\x1b[23;80H\x1b[1J\x1b[1;1H";

}  // namespace tardex
