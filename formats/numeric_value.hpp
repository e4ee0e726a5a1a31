#pragma once
// A number that arrives as text is worth its leading decimal number, blanks before it skipped,
// and 0 when there is none.
#include <string_view>

namespace tardex {

float NumericValue(std::string_view text);

// Whole-number rounding as the board does it: exact halves go to the even neighbour.
long long RoundHalfEven(double value);

}  // namespace tardex
