/*
 * Shows a list of found files in pages and turns the caller's reply into places in that list.
 * ChooseFromMatches holds the state, the first entry of the page and the note under it, and
 * ShowPage draws both afresh before each reply is read. The numbers on screen count from 1 through
 * the whole list, not per page, while the places returned count from 0.
 */
#include "door/catalogue/match_list.hpp"

#include <algorithm>

#include "door/catalogue/archive_look.hpp"
#include "door/catalogue/area_list.hpp"
#include "door/catalogue/file_numbers.hpp"
#include "door/core/spine/colours.hpp"
#include "door/core/spine/terminal.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

// Entries fill rows 4 to 21 at 18 a page, which leaves row 22 free for the note and 23 for the
// prompt.
constexpr int kFirstRow = 4;
constexpr int kNoteRow = 22;
const std::string kPickHint = "Type a file's number to take it";
const std::string kNotOnTape = "not on tape";

// Text already as wide as the column is returned whole, never cut; the test also keeps the
// unsigned subtraction from wrapping round.
std::string RightAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string LeftAligned(const std::string& text, std::size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The caller's answer stands in the title as he typed it.
void ShowTitle(Session& s, const std::string& answer, const std::vector<ListedFile>& files, long total) {
  const std::string stars(kTitleStars);
  const std::string lead = "Files for ";
  const int column = CentredColumn(stars.size() * 2 + lead.size() + answer.size());
  SendInColour(s, TextColour::BrightWhite, CursorTo(1, column) + stars);
  SendInColour(s, TextColour::BrightGreen, lead);
  SendColoured(s, answer, Origin::Outside);
  SendInColour(s, TextColour::BrightWhite, stars);
  // The count is of everything found, so a shortened list says how much of it can be picked.
  std::string count = std::to_string(total) + (total == 1 ? " file found" : " files found");
  if (static_cast<long>(files.size()) < total)
    count += ", the first " + std::to_string(files.size()) + " listed";
  SendInColour(s, TextColour::Yellow, CursorTo(2, CentredColumn(count.size())) + count);
}

// Number, name, size and area on one row; the names and sizes are the sysop's files' text.
void ShowFile(Session& s, int row, std::size_t number, const ListedFile& file) {
  SendInColour(s, TextColour::BrightWhite, CursorTo(row, 1) + RightAligned(std::to_string(number), 4) + "  ");
  SendInColour(s, TextColour::BrightGreen, "");
  SendColoured(s, LeftAligned(file.FileName, 14), Origin::Outside);
  if (file.OnTape) {
    SendInColour(s, TextColour::BrightMagenta, "");
    SendColoured(s, RightAligned(file.SizeText, 11), Origin::Outside);
  } else {
    SendInColour(s, TextColour::BrightRed, RightAligned(kNotOnTape, 11));
  }
  SendInColour(s, TextColour::Yellow, "  ");
  SendColoured(s, file.AreaName, Origin::Outside);
}

std::string ShowPage(Session& s, const std::string& answer, const std::vector<ListedFile>& files, long total,
                     std::size_t first, const std::string& note) {
  ClearScreen(s);
  ShowTitle(s, answer, files, total);
  // The last page may be short: with 40 files and first at 36, entries 36 to 39 are drawn as
  // numbers 37 to 40.
  const std::size_t last = std::min(files.size(), first + kMatchesPerPage);
  for (std::size_t i = first; i < last; ++i)
    ShowFile(s, kFirstRow + static_cast<int>(i - first), i + 1, files[i]);
  SendInColour(s, TextColour::BrightWhite, CursorTo(kNoteRow, CentredColumn(note.size())));
  SendColoured(s, note, Origin::Outside);  // it may name a file of the sysop's list
  SendInColour(s, TextColour::BrightGreen, CursorTo(23, 23) + std::string(kPagePrompt));
  return ReadLine(s, "");
}

}  // namespace

std::vector<std::size_t> ChooseFromMatches(Session& s, const std::string& answer,
                                           const std::vector<ListedFile>& files, long total) {
  RememberShownList(s, files);
  std::size_t first = 0;
  std::string note = kPickHint;
  while (true) {
    const std::string reply = ShowPage(s, answer, files, total, first, note);
    // Set back after each reply, so a refusal stands for one showing of the page only.
    note = kPickHint;
    if (EqualIgnoringCase(reply, "Q")) break;
    if (reply.empty()) {
      first += kMatchesPerPage;
      // Enter on the last page leaves as Q does: with 36 files, first goes from 18 to 36 and the
      // loop ends.
      if (first >= files.size()) break;
      continue;
    }
    // The indexing below has no range test of its own and relies on each number lying between 1
    // and files.size().
    const std::vector<std::size_t> numbers = FileNumbers(reply, files.size());
    // Several files make a batch, whose screen names any not on tape; one file not on tape is
    // refused here, on its page.
    if (numbers.size() > 1) {
      ClearScreen(s);
      std::vector<std::size_t> picked;
      for (const std::size_t number : numbers) picked.push_back(number - 1);
      return picked;
    }
    if (numbers.size() == 1) {
      if (files[numbers[0] - 1].OnTape) {
        ClearScreen(s);
        return {numbers[0] - 1};
      }
      note = files[numbers[0] - 1].FileName + " is " + kNotOnTape;
    }
    // Anything else shows the same page again.
  }
  ClearScreen(s);
  return {};
}

}  // namespace tardex
