/*
 * Writes a bright red note at the given console row, passing its text separately as coming from
 * outside.
 */
#include "door/download/sysop_notes.hpp"

#include <string>

#include "door/core/colours.hpp"
#include "door/core/session.hpp"

namespace tardex {

void NoteForSysop(Session& s, int row, std::string_view text) {
  s.Devices.Console.Write("\x1b[" + std::to_string(row) + ";1H" + ColourCode(TextColour::BrightRed));
  s.Devices.Console.WriteOutside(text);
}

}  // namespace tardex
