#include "door/catalogue/name_pattern.hpp"

#include "platform/letter_case.hpp"

namespace tardex {

namespace {

constexpr std::size_t kNameEnd = 8;                             // columns 1-8
constexpr std::size_t kExtensionStart = 9, kExtensionEnd = 12;  // columns 10-12

bool IsWild(char c) { return c == '*' || c == '?'; }

// The non-blank characters of a column range, at most as many as the range is wide.
std::string_view NonBlank(std::string_view line, std::size_t from, std::size_t to, char* out) {
  std::size_t n = 0;
  for (std::size_t i = from; i < to && i < line.size(); ++i)
    if (line[i] != ' ') out[n++] = line[i];
  return std::string_view(out, n);
}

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
  char name[kNameEnd], extension[kExtensionEnd - kExtensionStart];
  return Matches(NonBlank(line, 0, kNameEnd, name),
                 NonBlank(line, kExtensionStart, kExtensionEnd, extension));
}

bool PatternStart::MayBeWanted(std::string_view line_start) const {
  std::size_t at = 0;
  for (std::size_t i = 0; i < kNameEnd && i < line_start.size() && at < start_.size(); ++i) {
    const char c = line_start[i];
    if (c == '\n' || c == '\r' || c == kEndOfFileMark) return true;
    if (c == ' ') continue;
    if (UpperLetter(c) != start_[at]) return false;
    ++at;
  }
  return true;
}

}  // namespace tardex
