// Code page 437 on a UTF-8 terminal.
#include "platform/cp437.hpp"

#include <gtest/gtest.h>

namespace tardex {
namespace {

TEST(Cp437ToUtf8, GlyphsAtTheEdgesOfEachRange) {
  const std::pair<unsigned char, const char*> cases[] = {
      {0x00, " "},      {0x01, "\u263A"}, {0x1B, "\u2190"}, {0x1F, "\u25BC"}, {0x20, " "},
      {0x41, "A"},      {0x7E, "~"},      {0x7F, "\u2302"}, {0x80, "\u00C7"}, {0x9B, "\u00A2"},
      {0x9F, "\u0192"}, {0xB0, "\u2591"}, {0xC9, "\u2554"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"},
      {0xFE, "\u25A0"}, {0xFF, "\u00A0"},
  };
  for (const auto& [byte, glyph] : cases)
    EXPECT_EQ(Cp437ToUtf8(std::string(1, static_cast<char>(byte))), glyph) << int(byte);
  EXPECT_EQ(Cp437ToUtf8("Gr\x81\xe1"
                        "e"),
            "Gr\u00FC\u00DFe");
}

TEST(Cp437ToUtf8, NothingComesOutAsATerminalControl) {
  for (int byte = 0; byte < 256; ++byte) {
    const std::string glyph = Cp437ToUtf8(std::string(1, static_cast<char>(byte)));
    ASSERT_FALSE(glyph.empty()) << byte;
    for (const unsigned char c : glyph) EXPECT_TRUE(c >= 0x20 && c != 0x7f) << byte;
    // UTF-8 has no C1 controls (U+0080 to U+009F) here either.
    const bool c1_control = glyph.size() == 2 && glyph[0] == '\xc2' && (unsigned char)glyph[1] < 0xa0;
    EXPECT_FALSE(c1_control) << byte;
  }
}

}  // namespace
}  // namespace tardex
