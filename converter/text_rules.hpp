#pragma once
// How the converter compares and trims the board's texts: the board upper-cases only the letters
// a to z, and pads its fields with blanks.
#include <string>
#include <string_view>

#include "formats/letter_case.hpp"

namespace tardex::dropcvt {

std::string WithoutTrailingBlanks(std::string_view text);
bool EqualIgnoringCase(std::string_view a, std::string_view b);
// The text without its first character (the sign position the board leaves in front of numbers).
std::string WithoutFirstCharacter(std::string_view text);

}  // namespace tardex::dropcvt
