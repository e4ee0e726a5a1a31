#include "formats/callinfo.hpp"

#include <algorithm>

namespace tardex {

std::vector<std::string> SplitTextLines(const std::string& content) {
  std::vector<std::string> lines;
  // A DOS end-of-file mark ends the text: what stands after it is not part of the file.
  const std::size_t size = std::min(content.find('\x1a'), content.size());
  std::size_t start = 0;
  while (start < size) {
    std::size_t end = content.find('\n', start);
    if (end == std::string::npos || end > size) end = size;
    std::size_t stop = end;
    if (stop > start && content[stop - 1] == '\r') --stop;
    lines.emplace_back(content, start, stop - start);
    start = end + 1;
  }
  return lines;
}

CallerInfo ParseCallerInfo(const std::string& content) {
  CallerInfo info;
  const auto lines = SplitTextLines(content);
  for (std::size_t i = 0; i < lines.size() && i < kCallerSlots; ++i) info.Lines[i + 1] = lines[i];
  return info;
}

// A value is known only by its line number, so a line end or an end-of-file mark inside one (a
// password in the board's user file may hold any byte) would move every later value for the door.
// Such a byte is written as a blank.
std::string FormatCallerInfo(const CallerInfo& info) {
  std::string text;
  for (int line = 1; line <= kConverterLines; ++line) {
    std::string value = info[line];
    for (char& c : value)
      if (c == '\n' || c == '\x1a') c = ' ';
    text += value + "\r\n";
  }
  return text;
}

}  // namespace tardex
