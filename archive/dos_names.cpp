#include "archive/dos_names.hpp"

#include <cstring>

#include "formats/letter_case.hpp"

namespace tardex::archive {

namespace {

// The characters DOS allows in a name besides letters and digits.
bool DosCharacter(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

bool AllDos(std::string_view text) {
  for (const char c : text)
    if (!DosCharacter(UpperLetter(c))) return false;
  return true;
}

// Capitals, with every character DOS does not allow as "_"; a character of several UTF-8 bytes
// becomes one "_".
std::string Folded(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ' ' || c == '.') continue;
    if (c >= 0x80) {
      while (i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) ++i;
      out += '_';
      continue;
    }
    const char up = UpperLetter(static_cast<char>(c));
    out += DosCharacter(up) ? up : '_';
  }
  return out;
}

}  // namespace

bool AsDosName(std::string_view name, DosName& dos) {
  const auto dot = name.find('.');
  const std::string_view stem = name.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (stem.empty() || stem.size() > 8 || ext.size() > 3 || ext.find('.') != std::string_view::npos)
    return false;
  if (!AllDos(stem) || !AllDos(ext)) return false;
  dos.Stem = UpperCase(stem);
  dos.Ext = UpperCase(ext);
  return true;
}

void AliasBook::Take(const DosName& name) { taken_.insert(name.SearchName()); }

bool AliasBook::Taken(const DosName& name) const { return taken_.count(name.SearchName()) != 0; }

DosName AliasBook::Alias(std::string_view long_name) {
  // Leading dots are no extension (".profile" is a stem); the last dot after them starts one.
  std::size_t lead = 0;
  while (lead < long_name.size() && long_name[lead] == '.') ++lead;
  const std::string_view rest = long_name.substr(lead);
  const auto dot = rest.rfind('.');
  std::string stem = Folded(dot == std::string_view::npos ? rest : rest.substr(0, dot));
  std::string ext = dot == std::string_view::npos ? std::string() : Folded(rest.substr(dot + 1));
  if (stem.empty()) stem = "_";
  if (ext.size() > 3) ext.resize(3);
  DosName alias;
  alias.Ext = ext;
  // Every alias of one stem begins with its first six letters, so those and the extension pick
  // the counter; a name another stem took first is skipped by the test below.
  long& next = next_.try_emplace(stem.substr(0, 6) + "." + ext, 1).first->second;
  for (;; ++next) {
    const std::string tail = "~" + std::to_string(next);
    alias.Stem = stem.substr(0, tail.size() < 8 ? 8 - tail.size() : 0) + tail.substr(0, 8);
    if (!Taken(alias)) break;
  }
  ++next;
  Take(alias);
  return alias;
}

}  // namespace tardex::archive
