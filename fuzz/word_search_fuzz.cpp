// A word search (the input's first line, after "/") over an area list of any bytes (the rest),
// of one-line or three-line entries as the second line's first byte says, read in blocks as small
// as it asks: the entries found, their count and a list that ends inside an entry are those of a
// plain reading of the list's lines one entry at a time.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/catalogue/file_finder.hpp"
#include "door/catalogue/text_lines.hpp"
#include "door/core/records/errors.hpp"
#include "formats/area_list_entry.hpp"
#include "fuzz/support/fuzz_support.hpp"

using namespace tardex;

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string Columns(std::string_view line, ColumnSpan span) {
  if (line.size() < span.First) return {};
  return std::string(line.substr(span.First - 1, span.Last - span.First + 1));
}

bool Holds(const std::string& text, const std::string& word) {
  std::string upper;
  for (const char c : text) upper += Upper(c);
  return upper.find(word) != std::string::npos;
}

// The names of the entries that hold every word, or nothing when the list ends inside an entry.
std::optional<std::vector<std::string>> ByEntries(const std::string& path, bool one_line,
                                                  const std::vector<std::string>& words, long& total) {
  TextLineReader reader(path, kListColumns);
  std::vector<std::string> names;
  std::string_view line;
  while (reader.Next(line)) {
    const std::string first(line);
    std::string second;
    if (!one_line) {
      if (!reader.Next(line)) return std::nullopt;
      second = line;
      if (!reader.Next(line)) return std::nullopt;
    }
    const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
      return Holds(Columns(first, kListName), word) || Holds(Columns(first, kListCaption), word) ||
             Holds(Columns(second, kListCaption), word);
    });
    if (!all) continue;
    ++total;
    std::string name;
    for (const char c : Columns(first, kListName))
      if (c != ' ') name += c;
    if (names.size() < kListedMatches) names.push_back(name);
  }
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string content(reinterpret_cast<const char*>(data), size);
  const std::string answer = "/" + fuzz::TakeLine(content);
  const std::string shape = fuzz::TakeLine(content);
  const bool one_line = !shape.empty() && (shape[0] & 1);
  const std::size_t block = 1 + (shape.size() > 1 ? static_cast<unsigned char>(shape[1]) : 0) * 2;
  const std::string path = fuzz::ScratchFolder() + "/AREA1.LST";
  fuzz::WriteFile(path, content);

  const std::vector<std::string> words = SearchWords(answer);
  if (words.empty()) {
    WordFinds none;
    FindByWords(path, 1, one_line, words, none, block);
    if (none.Total != 0) fuzz::Finding("no words find something");
    return 0;
  }
  long expected_total = 0;
  const auto expected = ByEntries(path, one_line, words, expected_total);
  WordFinds found;
  bool ended_inside = false;
  try {
    FindByWords(path, 1, one_line, words, found, block);
  } catch (const RunError&) {
    ended_inside = true;
  }
  if (ended_inside != !expected.has_value())
    fuzz::Finding(ended_inside ? "the search says the list ends inside an entry"
                               : "the search misses the cut entry");
  if (!expected) return 0;
  if (found.Total != expected_total)
    fuzz::Finding("the search counts " + std::to_string(found.Total) + " entries, not " +
                  std::to_string(expected_total));
  if (found.Listed.size() != expected->size()) fuzz::Finding("the search lists another number of entries");
  for (std::size_t i = 0; i < found.Listed.size(); ++i)
    if (found.Listed[i].FileName != (*expected)[i])
      fuzz::Finding("entry " + std::to_string(i + 1) + " differs");
  return 0;
}
