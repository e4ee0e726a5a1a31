/*
 * Pads a line being built so that text and numbers land in their fixed columns.
 */
#include "formats/fixed_columns.hpp"

#include <charconv>

namespace tardex {

void BlanksUpTo(std::string& out, std::size_t line_start, std::size_t column) {
  const std::size_t written = out.size() - line_start;
  if (written + 1 < column) out.append(column - 1 - written, ' ');
}

void AppendRightAligned(std::string& out, std::size_t line_start, std::uint64_t number, ColumnSpan span) {
  char digits[20];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  const auto count = static_cast<std::size_t>(end - digits);
  // 88304 in columns 13 to 23 has 5 digits, so blanks run up to column 19 and the last digit falls
  // in 23.
  BlanksUpTo(out, line_start, span.Last + 1 - count);
  out.append(digits, count);
}

}  // namespace tardex
