// The link's QR code as the caller's screen shows it: two modules to a character, every light
// module (and the quiet zone) lit in a half block, every dark one left black.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/download/qr_blocks.hpp"

namespace tardex {
namespace {

constexpr char kUpper = '\xDF', kLower = '\xDC', kFull = '\xDB';

QrModules Modules(const std::vector<std::string>& rows) {
  QrModules code;
  code.Width = static_cast<int>(rows.size());
  for (const std::string& row : rows)
    for (char c : row) code.Dark.push_back(c == '#');
  return code;
}

// Each pair of module rows makes one row of characters; a lone last row has black beneath.
TEST(QrBlocks, EachPairOfModulesIsTheHalfBlockOfItsLightHalves) {
  const QrModules code = Modules({"#.#", "##.", ".#."});
  const std::vector<std::string> rows = HalfBlockRows(code, 1);
  // The code with its zone, by rows:  .....  .#.#.  .##..  ..#..  .....  (# dark)
  const std::vector<std::string> expected{
      std::string{kFull, kUpper, kFull, kUpper, kFull},
      std::string{kFull, kLower, ' ', kFull, kFull},
      std::string{kUpper, kUpper, kUpper, kUpper, kUpper},
  };
  EXPECT_EQ(rows, expected);
}

// A real code: its shape, its quiet zone, and every module at its place in the drawing.
TEST(QrBlocks, AKnownTextDrawsEveryModuleInPlace) {
  const auto code = EncodeQr("https://bbs.example.org/files/abc/GAME.ZIP");
  ASSERT_TRUE(code);
  ASSERT_EQ(code->Width, 29);  // version 3 holds these 42 bytes at level L, version 2 does not
  // The finder pattern in the corner: a dark ring, a light ring, a dark core.
  EXPECT_TRUE(code->At(0, 0));
  EXPECT_FALSE(code->At(1, 1));
  EXPECT_TRUE(code->At(3, 3));
  for (int quiet : {4, 2}) {
    const std::vector<std::string> rows = HalfBlockRows(*code, quiet);
    const int side = code->Width + 2 * quiet;
    ASSERT_EQ(rows.size(), static_cast<std::size_t>((side + 1) / 2)) << quiet;
    for (const std::string& row : rows) ASSERT_EQ(row.size(), static_cast<std::size_t>(side));
    for (int row = 0; row < side; ++row) {
      for (int column = 0; column < side; ++column) {
        const int r = row - quiet, c = column - quiet;
        const bool in_code = r >= 0 && r < code->Width && c >= 0 && c < code->Width;
        const bool lit = !in_code || !code->At(r, c);
        const char cell = rows[static_cast<std::size_t>(row / 2)][static_cast<std::size_t>(column)];
        const bool drawn = row % 2 == 0 ? cell == kUpper || cell == kFull : cell == kLower || cell == kFull;
        ASSERT_EQ(drawn, lit) << "module " << row << "," << column << " quiet " << quiet;
      }
    }
  }
}

// The full zone where the screen has the rows, a narrower one where only that fits, else none.
TEST(QrBlocks, TheDrawingFitsTheRowsItIsGiven) {
  const std::string text = "https://bbs.example.org/files/abc/GAME.ZIP";  // 29 modules
  struct Case {
    int max_rows;
    int width;  // 0: no drawing
  };
  for (const Case& c : {Case{21, 37}, Case{19, 37}, Case{18, 33}, Case{17, 33}, Case{16, 0}}) {
    const auto drawing = QrDrawing(text, c.max_rows);
    if (c.width == 0) {
      EXPECT_FALSE(drawing) << c.max_rows;
      continue;
    }
    ASSERT_TRUE(drawing) << c.max_rows;
    EXPECT_EQ(drawing->front().size(), static_cast<std::size_t>(c.width)) << c.max_rows;
    EXPECT_LE(drawing->size(), static_cast<std::size_t>(c.max_rows));
  }
}

}  // namespace
}  // namespace tardex
