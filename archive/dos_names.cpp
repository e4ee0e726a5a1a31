#include "archive/dos_names.hpp"

#include <cstring>

#include "platform/letter_case.hpp"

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

void AliasBook::Take(const DosName& name) {
  if (name.Stem.find('~') != std::string::npos) tilde_names_.insert(name.SearchName());
}

// An alias "P~N" is in use when a file is called so, or when a stem whose alias of number N
// begins with P has counted past N: its own alias of that number is "P~N".
bool AliasBook::Taken(const std::string& stem, const std::string& ext) const {
  if (tilde_names_.count(stem + "." + ext) != 0) return true;
  const auto tilde = stem.rfind('~');
  if (tilde == std::string::npos) return false;
  const std::string prefix = stem.substr(0, tilde);
  const std::string digits = stem.substr(tilde + 1);
  if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  const long number = std::stol(digits);
  // The letters of a stem that alias number `number` keeps.
  const std::size_t kept = digits.size() + 1 < 8 ? 8 - (digits.size() + 1) : 0;
  for (auto it = next_.lower_bound({ext, prefix});
       it != next_.end() && it->first.first == ext && it->first.second.compare(0, prefix.size(), prefix) == 0;
       ++it)
    if (it->second > number && it->first.second.substr(0, kept) == prefix) return true;
  return false;
}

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
  long& next = next_.try_emplace({ext, stem.substr(0, 6)}, 1).first->second;
  for (;; ++next) {
    const std::string tail = "~" + std::to_string(next);
    alias.Stem = stem.substr(0, tail.size() < 8 ? 8 - tail.size() : 0) + tail.substr(0, 8);
    if (!Taken(alias.Stem, alias.Ext)) break;
  }
  ++next;
  return alias;
}

}  // namespace tardex::archive
