#include "door/catalogue/catalogue_search.hpp"

#include "door/catalogue/line_starts.hpp"
#include "door/catalogue/name_pattern.hpp"
#include "door/catalogue/text_lines.hpp"
#include "door/core/records/session.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

// Walks the line's columns against the name, from position `at` of the name on; only the blank
// is a filler.
bool MatchColumns(std::string_view columns, std::string_view name, std::size_t& at) {
  for (const char c : columns) {
    if (c == ' ') continue;
    if (at == name.size() || UpperLetter(c) != name[at]) return false;
    ++at;
  }
  return true;
}

bool BlankColumns(std::string_view columns) {
  return columns.find_first_not_of(' ') == std::string_view::npos;
}

// A name begins with the line's first byte unless that is a blank; a line of no bytes gives ".".
// Only lines that begin so that their name can begin like the wanted one are looked at.
std::string PossibleFirstBytes(std::string_view upper_name) {
  const char first = upper_name[0];
  std::string firsts = {first, ' '};
  if (LowerLetter(first) != first) firsts += LowerLetter(first);
  if (first == '.') firsts += "\r\n";
  return firsts;
}

// The finder for the name asked for. Its tables ask the check about every two-byte start a line
// can have, which costs more than a short catalogue's pass: a name is looked for in the four
// catalogues in turn, so the finder made for the last name is kept for the next catalogue.
const LineStartFinder& FinderFor(const std::string& upper_name) {
  thread_local std::string last_name;
  thread_local std::optional<LineStartFinder> last_finder;
  if (!last_finder || last_name != upper_name) {
    const NameStart name_start(upper_name);
    last_finder.emplace(PossibleFirstBytes(upper_name), &name_start);
    last_name = upper_name;
  }
  return *last_finder;
}

}  // namespace

// Compares as it goes, so that most lines are turned down at their first character. A name
// without an extension is found with its dot or without it, as the lists show it either way.
bool NameMatches(std::string_view line, std::string_view upper_name) {
  const CatalogueColumns columns = ReadCatalogueLine(line);
  std::size_t at = 0;
  if (!MatchColumns(columns.Name, upper_name, at)) return false;
  if (at == upper_name.size()) return at > 0 && BlankColumns(columns.Extension);
  if (upper_name[at] != '.') return false;
  ++at;
  if (!MatchColumns(columns.Extension, upper_name, at)) return false;
  return at == upper_name.size();
}

bool CouldBeCatalogueName(std::string_view upper_name) {
  constexpr std::size_t kName = kCatalogueName.Width(), kExtension = kCatalogueExtension.Width();
  if (upper_name.size() > kName + 1 + kExtension) return false;
  if (upper_name.find(' ') != std::string_view::npos) return false;
  // Without its dot: a name of at most eight characters, its extension blank.
  if (!upper_name.empty() && upper_name.size() <= kName) return true;
  // Some dot must have at most eight characters before it and at most three after it.
  for (std::size_t dot = 0; dot < upper_name.size() && dot <= kName; ++dot)
    if (upper_name[dot] == '.' && upper_name.size() - dot - 1 <= kExtension) return true;
  return false;
}

std::optional<CatalogueMatch> SearchCatalogue(const std::string& path, std::string_view requested) {
  const std::string wanted = UpperCase(requested);
  TextLineReader catalogue(path, kCatalogueColumns);
  std::string_view line;
  if (!CouldBeCatalogueName(wanted)) {
    // No line can give this name (an empty answer among them), so the search ends here; reading
    // the first line still shows a catalogue that cannot be read.
    catalogue.Next(line);
    return std::nullopt;
  }
  const LineStartFinder& firsts = FinderFor(wanted);
  while (catalogue.NextStartingWith(firsts, line))
    if (NameMatches(line, wanted)) return CatalogueMatch{CatalogueName(line), CatalogueSize(line)};
  return std::nullopt;
}

std::string CatalogueFile(int n) { return "TLIST" + std::to_string(n) + ".TXT"; }

TapeEntry MakeTapeEntry(const CatalogueMatch& match, int n, const DoorSettings& settings,
                        const std::string& requested) {
  const AreaSettings& area = settings.Areas[n];
  return TapeEntry{match.FileName, match.SizeText, n, area.RestorePath, area.Volume, requested};
}

}  // namespace tardex
