#pragma once
// The seven text colours. Every coloured text of the door goes out through SendInColour, so the
// same code colours it on the sysop's screen and on the caller's.
#include <string>
#include <string_view>

namespace tardex {

struct Session;

enum class TextColour {
  BrightGreen,
  BrightRed,
  BrightMagenta,
  Yellow,
  BrightWhite,
  BlackOnWhite,
  WhiteOnBlue
};

// The escape code sent for a colour, ESC included.
std::string ColourCode(TextColour colour);

void SendInColour(Session& s, TextColour colour, std::string_view text);

// The same, for a text that came from outside (a drop file, a catalogue, the caller): the caller
// receives it as it stands; the sysop's terminal shows it without obeying it.
void SendOutsideInColour(Session& s, TextColour colour, std::string_view text);

}  // namespace tardex
