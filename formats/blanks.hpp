#pragma once
// The board's values come padded with blanks (and now and then a tab): the one way to take them off.
#include <string_view>

namespace tardex {

enum class BlankEnds { Both, Leading, Trailing };

// `text` without the blanks and tabs at the ends named.
std::string_view WithoutBlanks(std::string_view text, BlankEnds ends = BlankEnds::Both);

}  // namespace tardex
