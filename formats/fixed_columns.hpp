#pragma once
// The catalogues and the area lists are read by fixed columns, counted from 1 as the sysop counts
// them in an editor: a column range is named once, and the writer and the reader both go by it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tardex {

// Columns `First` to `Last` of a line.
struct ColumnSpan {
  std::size_t First;
  std::size_t Last;

  constexpr std::size_t Width() const { return Last - First + 1; }
  // Where the span begins and where it has ended, as places in the line from 0.
  constexpr std::size_t Begin() const { return First - 1; }
  constexpr std::size_t End() const { return Last; }
  // The span's bytes of `line`, blanks and all; a line that ends sooner gives what it has.
  constexpr std::string_view Of(std::string_view line) const {
    if (line.size() < First) return {};
    return line.substr(First - 1, Width());
  }
};

// The bytes of `columns` other than blanks, copied to `room` (as wide as the columns): in fixed
// columns only the blank is a filler, a tab and every other byte are content. Nothing is allocated,
// for the passes that look at every line.
inline std::string_view NonBlank(std::string_view columns, char* room) {
  std::size_t n = 0;
  for (const char c : columns)
    if (c != ' ') room[n++] = c;
  return std::string_view(room, n);
}

// The largest number a span of `width` columns holds in digits.
constexpr std::uint64_t LargestIn(std::size_t width) {
  std::uint64_t largest = 0;
  for (std::size_t i = 0; i < width; ++i) largest = largest * 10 + 9;
  return largest;
}

// For the writers, on the line that begins at `line_start` of `out`: blanks until the next byte
// written stands in `column` (none where the line has reached it).
void BlanksUpTo(std::string& out, std::size_t line_start, std::size_t column);

// `number` right-aligned in `span`, where it fits and the line has not yet passed the span's
// first column.
void AppendRightAligned(std::string& out, std::size_t line_start, std::uint64_t number, ColumnSpan span);

}  // namespace tardex
