#pragma once
// A download link as a QR code the caller's phone can read off his screen: the code's modules
// from libqrencode, drawn two modules to a character cell with code page 437's half blocks.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tardex {

// A QR code's modules, row by row; true is a dark module.
struct QrModules {
  int Width = 0;
  std::vector<bool> Dark;  // Width * Width, row after row
  bool At(int row, int column) const { return Dark[static_cast<std::size_t>(row * Width + column)]; }
};

// The code of `text` at error correction level L, the smallest version that holds it; nothing
// when the library cannot make one.
std::optional<QrModules> EncodeQr(std::string_view text);

// The code drawn for a black screen: every light module (the quiet zone of `quiet` modules around
// it too) lit in the foreground colour, every dark one left black; two rows of modules to a row of
// characters (upper lit: 0xDF, lower lit: 0xDC, both: 0xDB, neither: a blank). A last odd row of
// modules has black below it.
std::vector<std::string> HalfBlockRows(const QrModules& code, int quiet);

// The drawing of `text` in at most `max_rows` rows of characters: with the full quiet zone of four
// modules where it fits, else with two; nothing when even that is too tall.
std::optional<std::vector<std::string>> QrDrawing(std::string_view text, int max_rows);

}  // namespace tardex
