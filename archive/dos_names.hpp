#pragma once
// The 8.3 names the caller sees. A name that already is one keeps it, in capitals; any other gets
// an alias the way DOS made them: capitals, blanks and extra dots dropped, characters DOS does not
// allow replaced by "_", the first letters of the stem, "~" and a number, and the first three
// letters of the last extension.
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace tardex::archive {

struct DosName {
  std::string Stem;  // 1 to 8 characters
  std::string Ext;   // 0 to 3 characters
  std::string Text() const { return Ext.empty() ? Stem : Stem + "." + Ext; }
  // The name as the door's catalogue search builds it from a line: stem, a dot, extension.
  std::string SearchName() const { return Stem + "." + Ext; }
};

// The name itself in capitals when it is a DOS name already (of any letter case).
bool AsDosName(std::string_view name, DosName& dos);

// Hands out aliases, each unique among every name taken so far; the same names taken and asked
// for in the same order give the same aliases.
class AliasBook {
 public:
  // Marks a file's own DOS name as in use.
  void Take(const DosName& name);
  // A new alias for `long_name` (the file's own name, without its folder).
  DosName Alias(std::string_view long_name);

 private:
  bool Taken(const std::string& stem, const std::string& ext) const;

  // Every alias is a stem with "~" and a number: of the files' own names only those with a "~"
  // can ever be one, so only they are kept.
  std::set<std::string> tilde_names_;
  // By extension and the stem's first six letters, the number to try next; every number below
  // it names an alias already in use (given out, or passed over as taken). Aliases are counted,
  // not kept: a board of a million aliased files holds one counter for each stem, not a million
  // names.
  std::map<std::pair<std::string, std::string>, long> next_;
};

}  // namespace tardex::archive
