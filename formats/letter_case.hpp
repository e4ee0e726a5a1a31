#pragma once
// The board's upper case: the letters a to z only, so code page 437 letters stay as they are.
#include <string>
#include <string_view>

namespace tardex {

inline char UpperLetter(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

inline std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperLetter(c);
  return upper;
}

}  // namespace tardex
