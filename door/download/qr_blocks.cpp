#include "door/download/qr_blocks.hpp"

#include <qrencode.h>

#include <memory>

namespace tardex {

namespace {

constexpr char kUpperHalf = '\xDF';
constexpr char kLowerHalf = '\xDC';
constexpr char kFullBlock = '\xDB';

struct FreeCode {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

// Whether the module at (row, column) of the code with its quiet zone is lit; outside the zone
// the screen stays black.
bool Lit(const QrModules& code, int quiet, int row, int column) {
  const int side = code.Width + 2 * quiet;
  if (row < 0 || row >= side || column < 0 || column >= side) return false;
  const int r = row - quiet, c = column - quiet;
  if (r < 0 || r >= code.Width || c < 0 || c >= code.Width) return true;
  return !code.At(r, c);
}

}  // namespace

std::optional<QrModules> EncodeQr(std::string_view text) {
  const std::string zero_ended(text);
  // Version 0: the smallest that holds the text. Letter case is kept, as a token's is part of it;
  // the library mixes its modes over the text to keep the code small.
  std::unique_ptr<QRcode, FreeCode> code(QRcode_encodeString(zero_ended.c_str(), 0, QR_ECLEVEL_L, QR_MODE_8, 1));
  if (!code || code->width <= 0) return std::nullopt;
  QrModules modules;
  modules.Width = code->width;
  modules.Dark.resize(static_cast<std::size_t>(code->width) * code->width);
  // The library's lowest bit of each byte says dark; the others are for its own use.
  for (std::size_t i = 0; i < modules.Dark.size(); ++i) modules.Dark[i] = (code->data[i] & 1) != 0;
  return modules;
}

std::vector<std::string> HalfBlockRows(const QrModules& code, int quiet) {
  const int side = code.Width + 2 * quiet;
  std::vector<std::string> rows;
  for (int row = 0; row < side; row += 2) {
    std::string line;
    for (int column = 0; column < side; ++column) {
      const bool upper = Lit(code, quiet, row, column);
      const bool lower = Lit(code, quiet, row + 1, column);
      line += upper && lower ? kFullBlock : upper ? kUpperHalf : lower ? kLowerHalf : ' ';
    }
    rows.push_back(std::move(line));
  }
  return rows;
}

std::optional<std::vector<std::string>> QrDrawing(std::string_view text, int max_rows) {
  const auto code = EncodeQr(text);
  if (!code) return std::nullopt;
  for (int quiet : {4, 2})
    if ((code->Width + 2 * quiet + 1) / 2 <= max_rows) return HalfBlockRows(*code, quiet);
  return std::nullopt;
}

}  // namespace tardex
