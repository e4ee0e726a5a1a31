/*
 * Lays out single-precision values by letting snprintf round them to seven digits and then only
 * rearranging those digits. NumberText settles the sign and the values that are not finite, so
 * Magnitude gets a finite number that is not negative. WholeNumberText works on integers
 * throughout, so no digit is rounded.
 */
#include "formats/number_text.hpp"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tardex {

namespace {

std::string StripTrailingZeros(std::string digits) {
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

// Seven significant digits, rounded once, then laid out.
std::string Magnitude(double v) {
  if (v == 0) return "0";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6e", v);  // d.dddddde+XX
  std::string text(buf);
  const auto e_at = text.find('e');
  const int exponent = std::atoi(text.c_str() + e_at + 1);
  const std::string digits = text.substr(0, 1) + text.substr(2, e_at - 2);  // seven digits
  if (exponent >= 7 || exponent < -7) {
    std::string mantissa = text.substr(0, 1);
    const std::string rest = StripTrailingZeros(digits.substr(1));
    if (!rest.empty()) mantissa += "." + rest;
    std::snprintf(buf, sizeof buf, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return mantissa + buf;
  }
  if (exponent >= 0) {
    // 1234.5 arrives as 1.234500e+03: the digits 1234500 split after the fourth into 1234 and 500,
    // which gives "1234.5".
    const std::string whole = digits.substr(0, exponent + 1);
    const std::string fraction = StripTrailingZeros(digits.substr(exponent + 1));
    return fraction.empty() ? whole : whole + "." + fraction;
  }
  // A value of .05 has exponent -2, so one zero goes between the point and the 5.
  return "." + std::string(-exponent - 1, '0') + StripTrailingZeros(digits);
}

}  // namespace

std::string NumberText(float value) {
  const double v = value;
  if (std::isnan(v)) return " 0";
  // A stored infinity reads as the largest single-precision number, not as letters.
  const double magnitude = std::isinf(v) ? 3.4028235e38 : std::fabs(v);
  return (v < 0 ? "-" : " ") + Magnitude(magnitude);
}

std::string BareNumberText(float value) {
  std::string text = NumberText(value);
  if (!text.empty() && text[0] == ' ') text.erase(0, 1);
  return text;
}

std::string WholeNumberText(std::int64_t value) {
  // Negated as unsigned, because the magnitude of the smallest 64-bit value does not fit the
  // signed type.
  if (value < 0) return "-" + std::to_string(-static_cast<std::uint64_t>(value));
  return " " + std::to_string(value);
}

}  // namespace tardex
