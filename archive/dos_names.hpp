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
  // Marks a name as in use (a DOS name of a file, or an alias given out before).
  void Take(const DosName& name);
  bool Taken(const DosName& name) const;
  // A new alias for `long_name` (the file's own name, without its folder).
  DosName Alias(std::string_view long_name);

 private:
  std::set<std::string> taken_;
  // For each stem's first letters and extension, the number to try first: a volume of a million files of
  // one stem takes a million aliases, not a million times a million tries.
  std::map<std::string, long> next_;
};

}  // namespace tardex::archive
