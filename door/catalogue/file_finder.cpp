#include "door/catalogue/file_finder.hpp"

#include <algorithm>
#include <unordered_map>

#include "door/catalogue/text_lines.hpp"
#include "door/core/errors.hpp"
#include "formats/letter_case.hpp"

namespace tardex {

namespace {

constexpr std::size_t kListColumns = 78;  // nothing from column 79 on is shown or searched

// A line's name can begin with its first byte, or after blanks.
std::string FirstBytes(std::string_view literal_start) {
  std::string firsts = {literal_start[0], ' '};
  if (literal_start[0] >= 'A' && literal_start[0] <= 'Z')
    firsts += static_cast<char>(literal_start[0] - 'A' + 'a');
  return firsts;
}

std::string_view Columns(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return {};
  return line.substr(first - 1, last - first + 1);
}

// Whether `text` holds `word` (in capitals), letter case ignored.
bool Holds(std::string_view text, std::string_view word) {
  if (word.size() > text.size()) return false;
  const auto hit = std::search(text.begin(), text.end(), word.begin(), word.end(),
                               [](char a, char b) { return UpperLetter(a) == b; });
  return hit != text.end();
}

std::string NextEntryLine(TextLineReader& list, const std::string& path) {
  std::string_view line;
  if (!list.Next(line)) throw RunError{kInputPastEnd, path + ": the list ends inside an entry"};
  return std::string(line);
}

}  // namespace

void FindByPattern(const std::string& path, int n, std::string_view answer, bool listed,
                   PatternFinds& finds) {
  const std::string wanted = UpperCase(answer);
  const NamePattern pattern(wanted);
  TextLineReader catalogue(path, kCatalogueColumns);
  auto look = [&](std::string_view line) {
    if (NameMatches(line, wanted)) {
      finds.exact = CatalogueFind{{CatalogueName(line), CatalogueSize(line)}, n};
      return false;
    }
    if (!listed || !pattern.MatchesLine(line)) return true;
    ++finds.total;
    if (finds.listed.size() < kListedMatches)
      finds.listed.push_back({{CatalogueName(line), CatalogueSize(line)}, n});
    return true;
  };
  std::string_view line;
  if (pattern.LiteralStart().empty()) {
    while (catalogue.Next(line))
      if (!look(line)) return;
    return;
  }
  // The lines whose name cannot begin as every match begins are passed over unread.
  const PatternStart start(pattern.LiteralStart());
  const LineStartFinder firsts(FirstBytes(pattern.LiteralStart()), &start);
  while (catalogue.NextStartingWith(firsts, line))
    if (!look(line)) return;
}

std::vector<std::string> SearchWords(std::string_view answer) {
  std::vector<std::string> words;
  const std::string upper = UpperCase(answer.substr(answer.empty() ? 0 : 1));
  std::size_t at = 0;
  while (at < upper.size()) {
    const std::size_t end = std::min(upper.find(' ', at), upper.size());
    if (end > at) words.push_back(upper.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

void FindByWords(const std::string& path, int n, bool one_line, const std::vector<std::string>& words,
                 WordFinds& finds) {
  TextLineReader list(path, kListColumns);
  std::string_view line;
  while (list.Next(line)) {
    const std::string first(line);  // the reader's view does not outlive the next read
    std::string second;
    if (!one_line) {
      second = NextEntryLine(list, path);
      NextEntryLine(list, path);  // the third line is not shown, and not searched
    }
    const std::string_view name = Columns(first, 1, 14);
    const std::string_view description[] = {Columns(first, 39, 78), Columns(second, 39, 78)};
    const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
      return Holds(name, word) || Holds(description[0], word) || Holds(description[1], word);
    });
    if (!all) continue;
    ++finds.total;
    if (finds.listed.size() >= kListedMatches) continue;
    std::string file_name;
    for (const char c : name)
      if (c != ' ') file_name += c;
    finds.listed.push_back({file_name, n, false, {}});
  }
}

void MarkOnTape(const std::string& catalogue, std::vector<ListFind>& listed) {
  // Each name still to be found, in capitals, with the entries that carry it.
  std::unordered_map<std::string, std::vector<std::size_t>> wanted;
  for (std::size_t i = 0; i < listed.size(); ++i)
    if (!listed[i].OnTape) wanted[UpperCase(listed[i].FileName)].push_back(i);
  TextLineReader lines(catalogue, kCatalogueColumns);
  std::string_view line;
  if (wanted.empty()) {
    lines.Next(line);  // a catalogue that cannot be read still shows
    return;
  }
  while (lines.Next(line)) {
    const auto found = wanted.find(UpperCase(CatalogueName(line)));
    if (found == wanted.end()) continue;
    for (const std::size_t i : found->second) {
      listed[i].OnTape = true;
      listed[i].SizeText = CatalogueSize(line);
    }
    wanted.erase(found);
    if (wanted.empty()) return;
  }
}

}  // namespace tardex
