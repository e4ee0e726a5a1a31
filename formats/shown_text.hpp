#pragma once
// A word from outside (a switch the programs refuse) shown on one line of a terminal or of the
// board's log, where a raw escape sequence would act on the screen and a line end would forge
// a line of its own.
#include <string>
#include <string_view>

namespace tardex {

// Control characters written as \e, \n, \r, \t or \xNN, the backslash as \\; UTF-8 text stays
// as it is, except its control characters (U+0080 to U+009F) and bytes that are no UTF-8.
std::string ShownEscaped(std::string_view text);

}  // namespace tardex
