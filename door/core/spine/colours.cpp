/*
 * Maps each text colour to its ANSI sequence and sends text in it. Both senders store the code in
 * PendingColour before calling SendColoured, and differ only in the origin they pass.
 */
#include "door/core/spine/colours.hpp"

#include "door/core/records/session.hpp"
#include "door/core/spine/terminal.hpp"

namespace tardex {

std::string ColourCode(TextColour colour) {
  switch (colour) {
    case TextColour::BrightGreen:
      // 1 is bold, 32 a green foreground, 40 a black background.
      return "\x1b[1;32;40m";
    case TextColour::BrightRed:
      return "\x1b[1;31;40m";
    case TextColour::BrightMagenta:
      return "\x1b[1;35;40m";
    case TextColour::Yellow:
      return "\x1b[1;33;40m";
    case TextColour::BrightWhite:
      return "\x1b[1;37;40m";
    case TextColour::BlackOnWhite:
      return "\x1b[0;30;47m";
    case TextColour::WhiteOnBlue:
      return "\x1b[1;37;44m";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

// The local console takes its colour from the same code, written with the text by SendColoured.
void SendInColour(Session& s, TextColour colour, std::string_view text) {
  s.State.Editor.PendingColour = ColourCode(colour);
  SendColoured(s, text);
}

void SendOutsideInColour(Session& s, TextColour colour, std::string_view text) {
  s.State.Editor.PendingColour = ColourCode(colour);
  // Origin::Outside marks text the door did not write itself.
  SendColoured(s, text, Origin::Outside);
}

}  // namespace tardex
