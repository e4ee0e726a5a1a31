#include "formats/numeric_value.hpp"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

namespace tardex {

float NumericValue(std::string_view text) {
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
  if (digits == 0) return 0.0f;
  std::size_t end = i;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    const std::size_t exponent_start = j;
    while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) ++j;
    if (j > exponent_start) end = j;
  }
  std::string number(text.substr(start, end - start));
  for (char& c : number)
    if (c == 'D' || c == 'd') c = 'E';
  const double value = std::strtod(number.c_str(), nullptr);
  if (!std::isfinite(value) || std::fabs(value) > 3.4e38) return value < 0 ? -3.4e38f : 3.4e38f;
  return static_cast<float>(value);
}

long long RoundHalfEven(double value) { return std::llrint(value); }

}  // namespace tardex
