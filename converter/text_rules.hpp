#pragma once
// How the converter compares and trims the board's texts: the board upper-cases only the letters
// a to z, and pads its fields with blanks.
#include <string>
#include <string_view>

#include "platform/letter_case.hpp"

namespace tardex::dropcvt {

// The text without its first character (the sign position the board leaves in front of numbers).
std::string WithoutFirstCharacter(std::string_view text);

}  // namespace tardex::dropcvt
