// A wildcard name (the input's first line) against a tape catalogue of any bytes (the rest): the
// matcher agrees with a plain table of the DOS rules on every line the reader gives, and the pass
// over the catalogue lists, counts and stops exactly where those lines say it must.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/catalogue/catalogue_search.hpp"
#include "door/catalogue/file_finder.hpp"
#include "door/catalogue/name_pattern.hpp"
#include "door/catalogue/text_lines.hpp"
#include "fuzz/support/fuzz_support.hpp"

using namespace tardex;

namespace {

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

std::string NonBlank(std::string_view line, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to && i < line.size(); ++i)
    if (line[i] != ' ') out += line[i];
  return out;
}

// can[i][j]: the pattern from i on matches the text from j on. `*` is any run, `?` one
// character, and once the text is used up only wildcards may be left.
bool PartByTable(const std::string& pattern, const std::string& text) {
  const std::size_t p = pattern.size(), t = text.size();
  std::vector<std::vector<bool>> can(p + 1, std::vector<bool>(t + 1, false));
  can[p][t] = true;
  for (std::size_t i = p; i-- > 0;) can[i][t] = (pattern[i] == '*' || pattern[i] == '?') && can[i + 1][t];
  for (std::size_t i = p; i-- > 0;)
    for (std::size_t j = t; j-- > 0;) {
      const char c = pattern[i];
      if (c == '*')
        can[i][j] = can[i + 1][j] || can[i][j + 1];
      else
        can[i][j] = (c == '?' || Upper(c) == Upper(text[j])) && can[i + 1][j + 1];
    }
  return can[0][0];
}

bool LineByTable(const std::string& pattern, std::string_view line) {
  const std::size_t dot = pattern.find('.');
  const std::string name = NonBlank(line, 0, 8);
  const std::string pattern_extension = dot == std::string::npos ? "*" : pattern.substr(dot + 1);
  return !name.empty() && PartByTable(pattern.substr(0, dot), name) &&
         PartByTable(pattern_extension, NonBlank(line, 9, 12));
}

// The runs of whole lines NextLines gives, with a block as small as the input asks, split at LF,
// cut at the first mark, each line cut to the width: the same lines Next gives.
void CompareRuns(const std::string& path, std::size_t block) {
  TextLineReader lines(path, kCatalogueColumns), runs(path, kCatalogueColumns, block);
  std::vector<std::string> from_runs;
  std::string_view run;
  bool ended = false;
  while (!ended && runs.NextLines(run)) {
    const std::size_t mark = run.find('\x1a');
    if (mark != std::string_view::npos) {
      run = run.substr(0, mark);
      ended = true;
    }
    std::size_t at = 0;
    while (at < run.size()) {
      std::size_t end = run.find('\n', at);
      if (end == std::string_view::npos) end = run.size();
      std::string_view line = run.substr(at, end - at);
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      from_runs.emplace_back(line.substr(0, kCatalogueColumns));
      at = end + 1;
    }
  }
  std::size_t i = 0;
  std::string_view line;
  while (lines.Next(line)) {
    if (i == from_runs.size() || from_runs[i] != line)
      fuzz::Finding("the runs of whole lines differ at line " + std::to_string(i + 1) + " (block " +
                    std::to_string(block) + ")");
    ++i;
  }
  if (i != from_runs.size()) fuzz::Finding("the runs of whole lines hold more lines than the text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string content(reinterpret_cast<const char*>(data), size);
  std::string pattern = fuzz::TakeLine(content);
  if (pattern.size() > 64) pattern.resize(64);  // the table grows with it
  const std::string path = fuzz::ScratchFolder() + "/TLIST1.TXT";
  fuzz::WriteFile(path, content);
  CompareRuns(path, 1 + (pattern.empty() ? 0 : static_cast<unsigned char>(pattern.back()) % 64));

  const NamePattern matcher(pattern);
  std::string upper;
  for (const char c : pattern) upper += Upper(c);
  PatternFinds expected;
  TextLineReader reader(path, kCatalogueColumns);
  std::string_view line;
  while (reader.Next(line)) {
    const bool matches = LineByTable(upper, line);
    if (matcher.MatchesLine(line) != matches)
      fuzz::Finding("the matcher says " + std::string(matches ? "no" : "yes") + " for a line the table " +
                    (matches ? "matches" : "does not match"));
    if (NameMatches(line, upper)) {
      expected.Exact = CatalogueFind{{CatalogueName(line), CatalogueSize(line)}, 1};
      break;
    }
    if (!matches) continue;
    ++expected.Total;
    if (expected.Listed.size() < kListedMatches)
      expected.Listed.push_back({{CatalogueName(line), CatalogueSize(line)}, 1});
  }

  PatternFinds found;
  FindByPattern(path, 1, pattern, true, found);
  if (found.Exact.has_value() != expected.Exact.has_value())
    fuzz::Finding(std::string("the pass ") + (found.Exact ? "finds" : "misses") + " a line giving the name");
  if (found.Exact && found.Exact->Match.FileName != expected.Exact->Match.FileName)
    fuzz::Finding("the pass takes another line for the name");
  if (found.Total != expected.Total)
    fuzz::Finding("the pass counts " + std::to_string(found.Total) + " matches, not " +
                  std::to_string(expected.Total));
  if (found.Listed.size() != expected.Listed.size())
    fuzz::Finding("the pass lists " + std::to_string(found.Listed.size()) + " matches, not " +
                  std::to_string(expected.Listed.size()));
  for (std::size_t i = 0; i < expected.Listed.size(); ++i)
    if (found.Listed[i].Match.FileName != expected.Listed[i].Match.FileName ||
        found.Listed[i].Match.SizeText != expected.Listed[i].Match.SizeText)
      fuzz::Finding("match " + std::to_string(i + 1) + " differs");
  return 0;
}
