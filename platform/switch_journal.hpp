#pragma once
// Files of two folders switched over together: the catalogues and lists in the door's folder and
// the tape utility's map in the tape folder are one generation, whoever reads them, however the
// program that made them ended.
//
// The new files are written whole and synced under scratch names first; then a journal naming
// every rename (.tardex-journal, a copy in each folder concerned) is synced, then the renames are
// made, then the journals removed. A program killed in the middle leaves a journal, and whoever
// finds one finishes the renames before reading (SettleSwitch). Both hold an flock on one folder
// (the first file's, named in the journal) while they switch, so a reader that settles first
// never sees the middle.
#include <string>
#include <vector>

namespace tardex {

struct Switch {
  std::string From;  // the new file, under its scratch name
  std::string To;    // the name it takes
};

// Makes every rename of `renames` (new files already synced), or none: false with `error` when the
// journal cannot be written (nothing renamed, the scratch files are the caller's) or a rename
// fails after it was (the journal stays for the next reader to finish).
bool SwitchTogether(const std::vector<Switch>& renames, std::string& error);

// Finishes the switch a killed program left in `folder`, if any, waiting for one in progress to
// end. False with `error` when one is left that this program cannot finish (a folder it may
// not write): the files there are then of two generations and must not be read.
bool SettleSwitch(const std::string& folder, std::string& error);

}  // namespace tardex
