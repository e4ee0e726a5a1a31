#include "door/catalogue/name_pattern.hpp"

#include "formats/catalogue_line.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

bool IsWild(char c) { return c == '*' || c == '?'; }

}  // namespace

bool HasWildcard(std::string_view answer) { return answer.find_first_of("*?") != std::string_view::npos; }

NamePattern::NamePattern(std::string_view pattern) {
  const std::string upper = UpperCase(pattern);
  const std::size_t dot = upper.find('.');
  name_ = upper.substr(0, dot);
  extension_ = dot == std::string::npos ? "*" : upper.substr(dot + 1);
  const std::size_t end = upper.find_first_of("*?.");
  literal_start_ = upper.substr(0, end);
}

// One star to go back to is enough: a later star takes over every match the earlier one could
// still make. When the name runs out, what is left of the pattern may only be wildcards.
bool PartMatches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    // A star is a wildcard even where the name holds a star.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == UpperLetter(text[t]))) {
      ++p, ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && IsWild(pattern[p])) ++p;
  return p == pattern.size();
}

// A line with nothing in its name columns is no file, whatever its extension.
bool NamePattern::Matches(std::string_view name, std::string_view extension) const {
  return !name.empty() && PartMatches(name_, name) && PartMatches(extension_, extension);
}

bool NamePattern::MatchesLine(std::string_view line) const {
  const CatalogueColumns columns = ReadCatalogueLine(line);
  char name[kCatalogueName.Width()], extension[kCatalogueExtension.Width()];
  return Matches(NonBlank(columns.Name, name), NonBlank(columns.Extension, extension));
}

bool NameStart::MayBeWanted(std::string_view line_start) const {
  std::size_t at = 0;
  for (const char c : kCatalogueName.Of(line_start)) {
    if (at == start_.size() && ends_ == Ends::Open) return true;
    if (c == '\n' || c == '\r' || c == kEndOfFileMark) return true;
    if (c == ' ') continue;
    if (at == start_.size() || UpperLetter(c) != start_[at]) return false;
    ++at;
  }
  return true;
}

// Both bytes stand in the name columns. A first byte that ends the line lets every second
// through; one that is not the start's first character (nor a blank) none. After it, a second that
// ends the line or is a blank passes, and so does the start's next character in either case; once
// an open start is given whole, every second does.
LineStartCheck::Seconds NameStart::SecondsAfter(char first) const {
  const bool open = ends_ == Ends::Open;
  if ((open && start_.empty()) || first == '\n' || first == '\r' || first == kEndOfFileMark)
    return kEverySecond;
  std::size_t at = 0;
  if (first != ' ') {
    if (start_.empty() || UpperLetter(first) != start_[0]) return {};
    at = 1;
  }
  if (open && at == start_.size()) return kEverySecond;
  Seconds seconds{};
  for (const char c : {'\n', '\r', kEndOfFileMark, ' '}) Add(seconds, c);
  if (at < start_.size()) AddEitherCase(seconds, start_[at]);
  return seconds;
}

}  // namespace tardex
