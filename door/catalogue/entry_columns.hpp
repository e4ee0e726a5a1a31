#pragma once
// The columns of an area list entry that a word search looks in, held in capitals, so that each
// word is looked for at every place at once instead of letter by letter.
#include <array>
#include <cstddef>
#include <string_view>

#include "formats/area_list_entry.hpp"

namespace tardex {

class EntryColumns {
 public:
  // The widest columns looked at: a description's 40.
  static constexpr std::size_t kMost = kListCaption.Width();
  static_assert(kListName.Width() <= kMost);

  // The first kMost bytes of `text`, letters a to z as their capitals.
  explicit EntryColumns(std::string_view text);

  // Whether the columns hold `word` (in capitals, not empty).
  bool Holds(std::string_view word) const;

 private:
  // Room after the columns for the compares that start at a word's last letter. What stands
  // there is never looked at: the places a word cannot begin are masked off.
  static constexpr std::size_t kRoom = 96;
  alignas(16) std::array<char, kRoom> upper_;
  std::size_t size_;
};

// Whether `text`, of any length, holds `word` (in capitals, not empty), letter case ignored: for
// the file's own name on its volume, which is looked at only in an entry a pass already stopped at.
bool TextHolds(std::string_view text, std::string_view word);

}  // namespace tardex
