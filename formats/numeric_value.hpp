#pragma once
// A number that arrives as text is worth its leading decimal number, blanks before it skipped,
// and 0 when there is none.
#include <cstdint>
#include <string_view>

namespace tardex {

float NumericValue(std::string_view text);

// The same leading number as an exact whole number, for byte counts and sizes: digits beyond
// single precision are kept, a fraction is rounded half to even, and a value beyond 64 bits
// stops at the largest one.
std::int64_t WholeValue(std::string_view text);

// a + b, stopping at the largest or smallest 64-bit value rather than wrapping round.
std::int64_t SaturatedSum(std::int64_t a, std::int64_t b);

// Whole-number rounding as the board does it: exact halves go to the even neighbour.
long long RoundHalfEven(double value);

}  // namespace tardex
