#pragma once
// How the board writes a number for people and files: a blank where a minus sign would stand,
// no decimal point for whole values, no zero before the point, at most seven significant digits,
// and the exponent form from ten million on ("1E+07").
#include <cstdint>
#include <string>

namespace tardex {

std::string NumberText(float value);

// The same text without the sign position, for files that want bare digits.
std::string BareNumberText(float value);

// Byte counts, sizes and allowances: the same sign position, and every digit whatever the size.
std::string WholeNumberText(std::int64_t value);

}  // namespace tardex
