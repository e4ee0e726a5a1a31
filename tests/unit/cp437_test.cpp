// Code page 437 on a UTF-8 terminal.
#include "platform/cp437.hpp"

#include <gtest/gtest.h>

namespace tardex {
namespace {

// The low bytes count as glyphs here, not as controls: 0x1B is a left arrow, while 0x00 comes out
// as a blank like 0x20.
TEST(Cp437ToUtf8, GlyphsAtTheEdgesOfEachRange) {
  const std::pair<unsigned char, const char*> cases[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"}, {0x20, " "},
      {0x41, "A"},      {0x7E, "~"},      {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0x9B, "\u00A2"},
      {0x9F, "\u0192"}, {0xB0, "\u2591"}, {0xC9, "\u2554"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"},
      {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const auto& [byte, glyph] : cases)
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(byte))), glyph) << int(byte);
  // The literal is split before the "e" because "\xe1e" would be read as a single hex escape.
  EXPECT_EQ(Cp437ToUtf8("Gr\x81\xe1"
                        "e"),
            "Gr\u00FC\u00DFe");
}

TEST(Cp437ToUtf8, NothingComesOutAsATerminalControl) {
  // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
  // never end.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string glyph = Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
    // An empty result would pass the checks below without testing anything.
    ASSERT_FALSE(glyph.empty()) << byte;
    for (const unsigned char c : glyph) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << byte;
    // UTF-8 has no C1 controls (U+0080 to U+009F) here either.
    const bool c1_control = glyph.size() == 2 && glyph[0] == '\xc2' && (unsigned char)glyph[1] < 0xa0;
    // U+0080 to U+009F are encoded as C2 80 to C2 9F. Byte 0x9B, the 8-bit CSI on some terminals,
    // becomes U+00A2, which is C2 A2 and so lies just outside.
    EXPECT_FALSE(c1_control) << byte;
  }
}

TEST(Cp437TextToUtf8, TheUpperHalfBecomesGlyphsAndTheRestStays) {
  // Unlike Cp437ToUtf8, this one leaves every byte below 0x80 alone, so ESC still starts a colour
  // sequence, and 0x7f stays itself instead of becoming a glyph.
  EXPECT_EQ(Cp437TextToUtf8("\x1b[1;33m\xc9\xcd\xbb\r\n\a\b\x7f"
                            "ok"),
            "\x1b[1;33m\u2554\u2550\u2557\r\n\a\b\x7f"
            "ok");
  EXPECT_EQ(Cp437TextToUtf8("\xae Leaving \xaf\xff"), "\u00AB Leaving \u00BB\u00A0");
}

// What a UTF-8 terminal sends, fed a byte at a time as it arrives.
std::string FromUtf8(const std::string& bytes, bool flush = true) {
  // The decoder holds an unfinished character between calls to Take, so one decoder must see all
  // the bytes in order. Flush then gives out whatever is still held.
  Utf8ToCp437 decoder;
  std::string out;
  for (const char c : bytes) decoder.Take(c, out);
  if (flush) decoder.Flush(out);
  return out;
}

TEST(Utf8ToCp437, WhatACallerTypesComesBackInCodePage437) {
  const struct {
    const char* what;
    std::string utf8;
    std::string cp437;
  } cases[] = {
      {"ASCII and control keys", "Dir\r\b\x1b[A", "Dir\r\b\x1b[A"},
      {"two-byte letters", "Gr\u00FC\u00DFe",
       "Gr\x81\xe1"
       "e"},
      {"three-byte glyphs", "\u2554\u2550\u2557\u2591", "\xc9\xcd\xbb\xb0"},
      {"the last byte of the table", "\u00A0", "\xff"},
      {"a character code page 437 has not", "\u20AC\U0001F600x", "??x"},
      {"a glyph of the control range is no control", "\u263A\u2190", "??"},
      {"bytes that are no UTF-8 pass as they are", "\x81\xe1x", "\x81\xe1x"},
      {"a character cut short is its bytes", "\xc3x", "\xc3x"},
      {"a lead byte at the very end", "ok\xe2\x95", "ok\xe2\x95"},
  };
  // A character without a counterpart gives one "?" however long it is: the three bytes of U+20AC
  // and the four of U+1F600 make two. U+2190 is the glyph of 0x1B, and turning it back into that
  // byte would put an ESC into the caller's input.
  for (const auto& c : cases) EXPECT_EQ(FromUtf8(c.utf8), c.cp437) << c.what;
  // Every byte of the upper half goes out and comes back as itself.
  for (int b = 0x80; b < 0x100; ++b) {
    // For example, 0x80 goes out as U+00C7, the two bytes C3 87, and must come back as the single
    // byte 0x80.
    const std::string byte(1, static_cast<char>(b));
    EXPECT_EQ(FromUtf8(Cp437TextToUtf8(byte)), byte) << b;
  }
  // Until its last byte arrives, a character gives nothing.
  EXPECT_EQ(FromUtf8("\xe2\x95", false), "");
}

}  // namespace
}  // namespace tardex
