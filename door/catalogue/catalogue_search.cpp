#include "door/catalogue/catalogue_search.hpp"

#include "door/catalogue/text_lines.hpp"
#include "door/core/session.hpp"
#include "platform/letter_case.hpp"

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

// A name begins with the line's first byte unless that is a blank; a line of no bytes gives ".".
// Only lines that begin so that their name can begin like the wanted one are looked at.
std::string PossibleFirstBytes(std::string_view upper_name) {
  const char first = upper_name[0];
  std::string firsts = {first, ' '};
  if (LowerLetter(first) != first) firsts += LowerLetter(first);
  if (first == '.') firsts += "\r\n";
  return firsts;
}

// Whether a line that begins with these bytes can give the name: not once a byte of its name
// columns cannot be the name's next character. Asked about the first two bytes of a line, it lets
// most lines that begin like the name go at their second byte, within the pass over the
// catalogue; where a line may end among the bytes, the full comparison decides.
class NameStart final : public LineStartCheck {
 public:
  explicit NameStart(std::string_view upper_name) : name_(upper_name) {}
  bool MayBeWanted(std::string_view start) const override {
    std::size_t at = 0;
    for (std::size_t i = kNameStart; i < kNameEnd && i < start.size(); ++i) {
      const char c = start[i];
      if (c == '\n' || c == '\r' || c == kEndOfFileMark) return true;
      if (c == ' ') continue;
      if (at == name_.size() || UpperLetter(c) != name_[at]) return false;
      ++at;
    }
    return true;
  }

 private:
  std::string_view name_;
};

}  // namespace

// A file without an extension is named as the volume names it, without a dot: the tape utility
// and the batch file are given that name. A line of blank name columns keeps its dot, so that no
// answer of no characters can name it.
std::string CatalogueName(std::string_view line) {
  std::string name, extension;
  AppendNonBlank(name, line, kNameStart, kNameEnd);
  AppendNonBlank(extension, line, kExtensionStart, kExtensionEnd);
  if (extension.empty() && !name.empty()) return name;
  return name + '.' + extension;
}

std::string CatalogueSize(std::string_view line) {
  std::string size;
  AppendNonBlank(size, line, kSizeStart, kSizeEnd);
  return size;
}

namespace {

bool BlankColumns(std::string_view line, std::size_t from, std::size_t to) {
  for (std::size_t i = from; i < to && i < line.size(); ++i)
    if (line[i] != ' ') return false;
  return true;
}

}  // namespace

// Compares as it goes, so that most lines are turned down at their first character. A name
// without an extension is found with its dot or without it, as the lists show it either way.
bool NameMatches(std::string_view line, std::string_view upper_name) {
  std::size_t at = 0;
  if (!MatchColumns(line, kNameStart, kNameEnd, upper_name, at)) return false;
  if (at == upper_name.size()) return at > 0 && BlankColumns(line, kExtensionStart, kExtensionEnd);
  if (upper_name[at] != '.') return false;
  ++at;
  if (!MatchColumns(line, kExtensionStart, kExtensionEnd, upper_name, at)) return false;
  return at == upper_name.size();
}

bool CouldBeCatalogueName(std::string_view upper_name) {
  if (upper_name.size() > kNameEnd + 1 + (kExtensionEnd - kExtensionStart)) return false;
  if (upper_name.find(' ') != std::string_view::npos) return false;
  // Without its dot: a name of at most eight characters, its extension blank.
  if (!upper_name.empty() && upper_name.size() <= kNameEnd) return true;
  // Some dot must have at most eight characters before it and at most three after it.
  for (std::size_t dot = 0; dot < upper_name.size() && dot <= kNameEnd; ++dot)
    if (upper_name[dot] == '.' && upper_name.size() - dot - 1 <= kExtensionEnd - kExtensionStart) return true;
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
  const NameStart name_start(wanted);
  const LineStartFinder firsts(PossibleFirstBytes(wanted), &name_start);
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
