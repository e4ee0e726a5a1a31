#pragma once
// A caller's wildcard name: `*` and `?` in the DOS way, matched against the names the catalogue
// lines give. The pattern's first dot parts a name from its extension, and each part is matched on
// its own: `*` takes any run of characters of its part, `?` one character, or none at the end of
// its part (CHESS?? is CHESS, CHESS1 and CHESS12). A pattern without a dot takes any extension,
// none included; one ending in a dot only names without one. Letter case does not matter, and a
// name of no characters before its dot is matched by no pattern.
#include <string>
#include <string_view>

#include "door/catalogue/line_starts.hpp"

namespace tardex {

// Whether the answer holds a wildcard; no catalogue name of a DOS file can.
bool HasWildcard(std::string_view answer);

class NamePattern {
 public:
  explicit NamePattern(std::string_view pattern);

  // The name and the extension of a catalogue name, without their dot.
  bool Matches(std::string_view name, std::string_view extension) const;
  // The name the catalogue line gives (columns 1-8 and 10-12 without their blanks).
  bool MatchesLine(std::string_view line) const;

  // The characters every matching name begins with, before the pattern's first wildcard or dot.
  std::string_view LiteralStart() const { return literal_start_; }

 private:
  std::string name_;
  std::string extension_;
  std::string literal_start_;
};

// Whether one part of a name matches one part of a pattern, both already in capitals for the
// pattern's letters; the name's letters are compared in capitals.
bool PartMatches(std::string_view pattern, std::string_view text);

// A second look for the line finder: whether a line that begins with these bytes can give a name
// that begins with `upper_start` (the name columns' blanks dropped), not once a byte of its name
// columns cannot be the next character. Of a whole name nothing may follow it; after a pattern's
// literal start (Ends::Open) the line may go on as it likes. Asked about the first two bytes of a
// line, it lets most lines go at their second byte, within the pass over the catalogue; where a
// line may end among the bytes, the full comparison decides.
class NameStart final : public LineStartCheck {
 public:
  enum class Ends { WithName, Open };
  explicit NameStart(std::string_view upper_start, Ends ends = Ends::WithName)
      : start_(upper_start), ends_(ends) {}
  bool MayBeWanted(std::string_view line_start) const override;
  Seconds SecondsAfter(char first) const override;

 private:
  std::string_view start_;
  Ends ends_;
};

}  // namespace tardex
