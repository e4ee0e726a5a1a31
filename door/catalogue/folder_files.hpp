#pragma once
// Where the searches find the board's catalogues, area lists and the record of new files in the
// door's current folder.
#include "door/core/records/session.hpp"

namespace tardex {

// The bare name of area n's list of descriptions (1-4).
std::string ListFile(int n);

// The paths of the search files in the current folder. Names are matched ignoring case, which
// takes a look through the folder for each; they are found again only when the door has moved to
// another folder (after a transfer it is in its home folder), not at every search.
const FolderFiles& SearchFilesOf(SessionState& state);

}  // namespace tardex
