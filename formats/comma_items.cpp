/*
 * Cuts a settings line at its commas into items, taking the quotes off quoted ones, and hands them
 * out by number without failing on a short line.
 */
#include "formats/comma_items.hpp"

#include "formats/blanks.hpp"

namespace tardex {

std::vector<std::string> CommaItems(std::string_view line) {
  std::vector<std::string> items;
  std::size_t i = 0;
  const std::size_t n = line.size();
  // An item is stored before the end is tested, so an empty line gives one empty item and "a,"
  // gives two.
  while (true) {
    while (i < n && line[i] == ' ') ++i;
    std::string item;
    if (i < n && line[i] == '"') {
      const std::size_t close = line.find('"', i + 1);
      // Without a closing quote the item runs to the end of the line.
      item = std::string(line.substr(i + 1, (close == std::string_view::npos ? n : close) - i - 1));
      i = close == std::string_view::npos ? n : close + 1;
      // Whatever stands between the closing quote and the next comma is not part of the item.
      while (i < n && line[i] != ',') ++i;
    } else {
      const std::size_t comma = line.find(',', i);
      const std::size_t end = comma == std::string_view::npos ? n : comma;
      item = std::string(WithoutBlanks(line.substr(i, end - i), BlankEnds::Trailing));
      i = end;
    }
    items.push_back(std::move(item));
    if (i >= n) break;
    ++i;  // the comma
  }
  return items;
}

std::string ItemAt(const std::vector<std::string>& items, std::size_t n) {
  return n >= 1 && n <= items.size() ? items[n - 1] : std::string();
}

}  // namespace tardex
