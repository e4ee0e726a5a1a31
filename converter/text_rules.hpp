#pragma once
// The board's numbers in DORINFO1.DEF keep a place in front for the sign; the converter shows and
// writes them without it.
#include <string>
#include <string_view>

namespace tardex::dropcvt {

// The text without its first character (the sign position the board leaves in front of numbers).
std::string WithoutFirstCharacter(std::string_view text);

}  // namespace tardex::dropcvt
