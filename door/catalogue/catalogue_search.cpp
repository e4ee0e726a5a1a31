#include "door/catalogue/catalogue_search.hpp"

#include "door/catalogue/text_lines.hpp"
#include "door/core/session.hpp"
#include "formats/letter_case.hpp"

namespace tardex {

namespace {

constexpr std::size_t kNameStart = 0, kNameEnd = 8;             // columns 1-8
constexpr std::size_t kExtensionStart = 9, kExtensionEnd = 12;  // columns 10-12
constexpr std::size_t kSizeStart = 12, kSizeEnd = 23;           // columns 13-23

// Only the blank is a filler: tabs and every other byte count as content.
void AppendNonBlank(std::string& out, std::string_view line, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < line.size(); ++i)
    if (line[i] != ' ') out += line[i];
}

// Walks one column range of the line against the name, from position `at` of the name on.
bool MatchColumns(std::string_view line, std::size_t from, std::size_t to, std::string_view name,
                  std::size_t& at) {
  for (std::size_t i = from; i < to && i < line.size(); ++i) {
    if (line[i] == ' ') continue;
    if (at == name.size() || UpperLetter(line[i]) != name[at]) return false;
    ++at;
  }
  return true;
}

}  // namespace

std::string CatalogueName(std::string_view line) {
  std::string name;
  AppendNonBlank(name, line, kNameStart, kNameEnd);
  name += '.';
  AppendNonBlank(name, line, kExtensionStart, kExtensionEnd);
  return name;
}

std::string CatalogueSize(std::string_view line) {
  std::string size;
  AppendNonBlank(size, line, kSizeStart, kSizeEnd);
  return size;
}

// Compares as it goes, so that most lines are turned down at their first character.
bool NameMatches(std::string_view line, std::string_view upper_name) {
  std::size_t at = 0;
  if (!MatchColumns(line, kNameStart, kNameEnd, upper_name, at)) return false;
  if (at == upper_name.size() || upper_name[at] != '.') return false;
  ++at;
  if (!MatchColumns(line, kExtensionStart, kExtensionEnd, upper_name, at)) return false;
  return at == upper_name.size();
}

// A name begins with the line's first byte unless that is a blank; a line of no bytes gives ".".
// Only lines that begin so that their name can begin like the wanted one are looked at.
std::string PossibleFirstBytes(std::string_view upper_name) {
  if (upper_name.empty()) return "";  // every name holds a dot, so nothing can match
  const char first = upper_name[0];
  std::string firsts = {first, ' '};
  if (first >= 'A' && first <= 'Z') firsts += static_cast<char>(first - 'A' + 'a');
  if (first == '.') firsts += "\r\n";
  return firsts;
}

std::optional<CatalogueMatch> SearchCatalogue(const std::string& path, std::string_view requested) {
  const std::string wanted = UpperCase(requested);
  const std::string firsts = PossibleFirstBytes(wanted);
  TextLineReader catalogue(path, kCatalogueColumns);
  std::string_view line;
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
