#pragma once
// What the converter shows the sysop on the local screen: a few centred lines while it works and,
// on request, the caller's fields in two columns.
#include <string>
#include <string_view>

#include "converter/conversion.hpp"

namespace tardex::dropcvt {

constexpr std::string_view kClearScreen = "\x1b[2J\x1b[H";
constexpr std::string_view kBrightRedOnBlack = "\x1b[0;1;31;40m";   // colour 12 on 0
constexpr std::string_view kBrightCyanOnBlack = "\x1b[0;1;36;40m";  // colour 11 on 0

// A text from a file, made safe to show: control characters become "?", so nothing the board or
// a caller put into a name can drive the sysop's terminal. Code page 437 letters become UTF-8 on
// a UTF-8 terminal; elsewhere they go out as they are, except 128 to 159, which some terminals
// obey as controls.
std::string ShownText(std::string_view outside, bool utf8_screen);

// The cursor sequence for row and column, both from 1.
std::string PlaceAt(int row, int column);

// The column a text of `length` characters starts in to stand in the middle of the row: 40 less
// half the length, a half rounded to the even column, never left of column 1.
int CentredColumn(std::size_t length);

// Rows 10 to 12 while converting: what, who and how.
std::string ConvertingLines(const Conversion& conversion, bool utf8_screen);

// The two-column display of the caller's fields.
std::string DisplayScreen(const Conversion& conversion, const std::string& time_of_day, bool utf8_screen);

}  // namespace tardex::dropcvt
