/*
 * Reads numbers from text in two steps: LeadingNumber cuts out the decimal part and settles its
 * exponent letter, then strtod or strtold converts just that part. Words such as "inf" or "nan"
 * therefore count as no number, and results out of range are held at a limit.
 */
#include "formats/numeric_value.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace tardex {

namespace {

// The leading number of `text` as strtod would read it ("E" for the board's "D" exponent); empty
// when there is none.
std::string LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++digits;
  }
  // A sign or a point alone is no number.
  if (digits == 0) return "";
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponent_start = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    // An exponent letter counts only with a digit after it: "12D3" gives "12E3", but "7E+" gives
    // "7".
    if (j > exponent_start) end = j;
  }
  std::string number(text.substr(start, end - start));
  for (char& c : number)
    if (c == 'D' || c == 'd') c = 'E';
  return number;
}

}  // namespace

float NumericValue(std::string_view text) {
  const std::string number = LeadingNumber(text);
  if (number.empty()) return 0.0f;
  const double value = std::strtod(number.c_str(), nullptr);
  // Limited before the cast, because a double beyond the range of float has no defined conversion.
  if (!std::isfinite(value) || std::fabs(value) > 3.4e38) return value < 0 ? -3.4e38f : 3.4e38f;
  return static_cast<float>(value);
}

// A long double holds every whole number of 64 bits exactly, so the digits read are the digits kept.
std::int64_t WholeValue(std::string_view text) {
  const std::string number = LeadingNumber(text);
  if (number.empty()) return 0;
  const long double value = std::strtold(number.c_str(), nullptr);
  if (std::isnan(value)) return 0;
  // The limits come before llrint, which has no defined result beyond 64 bits; an infinity from a
  // huge exponent ends here too.
  if (value >= 9223372036854775807.0L) return INT64_MAX;
  if (value <= -9223372036854775808.0L) return INT64_MIN;
  return std::llrint(value);
}

std::int64_t SaturatedSum(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Only operands of the same sign can overflow, so the sign of b tells which end was passed.
  return b < 0 ? INT64_MIN : INT64_MAX;
}

long long RoundHalfEven(double value) { return std::llrint(value); }

}  // namespace tardex
