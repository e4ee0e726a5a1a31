#pragma once
// Code page 437, the character set of the board and its callers, shown on a Linux terminal that
// speaks UTF-8.
#include <string>
#include <string_view>

namespace tardex {

// Each byte becomes the UTF-8 form of its glyph, the control range included (0x01 is a smiling
// face, 0x7F a house; 0x00 a blank), so nothing in the result is a terminal control.
std::string Cp437ToUtf8(std::string_view text);

// The door's text for a caller whose terminal speaks UTF-8: the upper half becomes its glyphs,
// while the ASCII half, control characters and escape sequences included, stays as it is.
std::string Cp437TextToUtf8(std::string_view text);

// What a UTF-8 terminal types, back in code page 437, one byte at a time: the characters of
// the upper half become their byte, any other character a "?". Bytes that are no UTF-8 at all
// pass as they are (the caller's terminal sent code page 437 after all).
class Utf8ToCp437 {
 public:
  // Takes one byte; the code page 437 bytes it completes are appended to `out`.
  void Take(char byte, std::string& out);
  // A character cut off by the end of the input goes out as its bytes.
  void Flush(std::string& out);

 private:
  std::string partial_;
  int needed_ = 0;
};

// True when the text is well-formed UTF-8 with at least one character beyond ASCII: a text a
// volume gives that is meant as UTF-8, not code page 437 bytes that happen to decode.
bool IsWideUtf8(std::string_view text);

// The whole of a UTF-8 text in code page 437, as Utf8ToCp437 takes it.
std::string Utf8TextToCp437(std::string_view text);

}  // namespace tardex
