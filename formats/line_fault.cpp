/*
 * Splits text into lines or reads a whole number from it, and throws a LineFault when the checks
 * fail. ShortFile and NoNumber only build the exception; LinesAtLeast and WholeNumber throw it.
 */
#include "formats/line_fault.hpp"

#include "formats/blanks.hpp"
#include "formats/callinfo.hpp"

namespace tardex {

LineFault ShortFile(const std::string& file, std::size_t lines_read, std::size_t needed) {
  return LineFault(file, static_cast<int>(lines_read) + 1,
                   file + " ends after line " + std::to_string(lines_read) + ", " + std::to_string(needed) +
                       " lines are needed");
}

LineFault NoNumber(const std::string& file, int line, std::string_view what, std::string_view value) {
  return LineFault(file, line,
                   file + " line " + std::to_string(line) + ": " + std::string(what) + " \"" +
                       std::string(value) + "\" is no number");
}

std::vector<std::string> LinesAtLeast(const std::string& file, const std::string& content,
                                      std::size_t needed) {
  auto lines = SplitTextLines(content);
  if (lines.size() < needed) throw ShortFile(file, lines.size(), needed);
  return lines;
}

long long WholeNumber(std::string_view text, const std::string& file, int line, std::string_view what,
                      bool negative_allowed) {
  const std::string_view number = WithoutBlanks(text);
  std::size_t i = 0;
  // Where no minus sign is allowed it stays among the characters to check and fails below as a
  // non-digit.
  if (negative_allowed && !number.empty() && number[0] == '-') i = 1;
  // Nine digits are more than any count a board keeps, and stay far from overflow.
  const std::size_t digits = number.size() - i;
  if (digits == 0 || digits > 9) throw NoNumber(file, line, what, text);
  long long value = 0;
  for (; i < number.size(); ++i) {
    if (number[i] < '0' || number[i] > '9') throw NoNumber(file, line, what, text);
    value = value * 10 + (number[i] - '0');
  }
  // The digit count above proves that number is not empty, and a leading minus gets this far only
  // if it was allowed.
  return number[0] == '-' ? -value : value;
}

}  // namespace tardex
