/*
 * Lays out one area-list entry in fixed columns and takes the name back out of them; the fields
 * are all checked before the first append, so a refused entry leaves the buffer untouched.
 */
#include "formats/area_list_entry.hpp"

#include "formats/blanks.hpp"

namespace tardex {

namespace {

// The caption comes in already trimmed, so trailing blanks don't count towards its 40 characters;
// in MoreCaption they do.
bool FitsColumns(const ListEntry& entry, std::string_view caption) {
  return !entry.Name.empty() && entry.Name.size() <= kListName.Width() &&
         entry.Name.find(' ') == std::string_view::npos && entry.Size <= kLargestListSize &&
         entry.Date.size() == kListDate.Width() && caption.size() <= kListCaption.Width() &&
         (entry.OneLine || entry.MoreCaption.size() <= kListCaption.Width());
}

}  // namespace

bool AppendListEntry(std::string& out, const ListEntry& entry) {
  const std::string_view caption = WithoutBlanks(entry.Caption, BlankEnds::Trailing);
  if (!FitsColumns(entry, caption)) return false;
  // Columns count from here, since out may already hold earlier entries.
  std::size_t start = out.size();
  out += entry.Name;
  AppendRightAligned(out, start, entry.Size, kListSize);
  BlanksUpTo(out, start, kListDate.First);
  out += entry.Date;
  if (!caption.empty()) {
    BlanksUpTo(out, start, kListCaption.First);
    out += caption;
  }
  out += "\r\n";
  if (entry.OneLine) return true;
  // Columns start afresh: the bar takes 37-38, the text follows from 39.
  start = out.size();
  if (!entry.MoreCaption.empty()) {
    BlanksUpTo(out, start, kListBar.First);
    out.append("| ").append(entry.MoreCaption);
  }
  out.append("\r\n    Volume ").append(entry.Volume).append(": ").append(entry.OwnName).append("\r\n");
  return true;
}

std::string ListedName(const ListEntryColumns& entry) {
  // Copied into a string on return, as a view into this local array would dangle.
  char room[kListName.Width()];
  return std::string(NonBlank(entry.Name, room));
}

}  // namespace tardex
