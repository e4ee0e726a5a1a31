#pragma once
// Code page 437, the character set of the board and its callers, shown on a Linux terminal that
// speaks UTF-8.
#include <string>
#include <string_view>

namespace tardex {

// Each byte becomes the UTF-8 form of its glyph, the control range included (0x01 is a smiling
// face, 0x7F a house; 0x00 a blank), so nothing in the result is a terminal control.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace tardex
