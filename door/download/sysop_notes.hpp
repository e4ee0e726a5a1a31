#pragma once
// A word to the sysop about something the caller need not see, such as a restore that could not
// start. It goes to the local console only, in the free rows below the result screens, where
// nothing the door draws next covers it.
#include <string_view>

namespace tardex {

struct Session;

// `row` is a screen row of the local console; `text` may hold names from outside.
void NoteForSysop(Session& s, int row, std::string_view text);

}  // namespace tardex
