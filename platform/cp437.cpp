#include "platform/cp437.hpp"

#include <array>

namespace tardex {

namespace {

// Every code page 437 byte as the glyph a PC screen shows for it. The control range has glyphs
// too on a PC; the NUL byte shows as a blank.
// clang-format off
constexpr std::array<const char*, 256> kGlyphs = {
    /* 0x */ " ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙", "♂", "♀", "♪", "♫", "☼",
    /* 1x */ "►", "◄", "↕", "‼", "¶", "§", "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼",
    /* 2x */ " ", "!", "\"", "#", "$", "%", "&", "'", "(", ")", "*", "+", ",", "-", ".", "/",
    /* 3x */ "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ":", ";", "<", "=", ">", "?",
    /* 4x */ "@", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O",
    /* 5x */ "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "[", "\\", "]", "^", "_",
    /* 6x */ "`", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o",
    /* 7x */ "p", "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "{", "|", "}", "~", "⌂",
    /* 8x */ "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å",
    /* 9x */ "É", "æ", "Æ", "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ",
    /* Ax */ "á", "í", "ó", "ú", "ñ", "Ñ", "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»",
    /* Bx */ "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕", "╣", "║", "╗", "╝", "╜", "╛", "┐",
    /* Cx */ "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦", "╠", "═", "╬", "╧",
    /* Dx */ "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐", "▀",
    /* Ex */ "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩",
    /* Fx */ "≡", "±", "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", "\u00A0",
};
// clang-format on

// The byte of the upper half whose glyph is `code_point`, or 0 when none has it.
unsigned char UpperHalfByte(char32_t code_point) {
  static const auto table = [] {
    std::array<std::pair<char32_t, unsigned char>, 128> t{};
    for (int b = 0x80; b < 0x100; ++b) {
      const std::string_view glyph = kGlyphs[b];
      char32_t cp = 0;
      const auto lead = static_cast<unsigned char>(glyph[0]);
      cp = glyph.size() == 2 ? lead & 0x1F : lead & 0x0F;
      for (std::size_t i = 1; i < glyph.size(); ++i)
        cp = cp << 6 | (static_cast<unsigned char>(glyph[i]) & 0x3F);
      t[b - 0x80] = {cp, static_cast<unsigned char>(b)};
    }
    return t;
  }();
  for (const auto& [cp, byte] : table)
    if (cp == code_point) return byte;
  return 0;
}

}  // namespace

std::string Cp437TextToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x80)
      out += c;
    else
      out += kGlyphs[static_cast<unsigned char>(c)];
  }
  return out;
}

void Utf8ToCp437::Take(char byte, std::string& out) {
  const auto c = static_cast<unsigned char>(byte);
  if (needed_ > 0 && (c & 0xC0) == 0x80) {
    partial_ += byte;
    if (--needed_ > 0) return;
    const auto lead = static_cast<unsigned char>(partial_[0]);
    char32_t cp = partial_.size() == 2 ? lead & 0x1F : partial_.size() == 3 ? lead & 0x0F : lead & 0x07;
    for (std::size_t i = 1; i < partial_.size(); ++i)
      cp = cp << 6 | (static_cast<unsigned char>(partial_[i]) & 0x3F);
    const unsigned char mapped = UpperHalfByte(cp);
    out += mapped ? static_cast<char>(mapped) : '?';
    partial_.clear();
    return;
  }
  Flush(out);  // a character cut short is not one
  if (c >= 0xC2 && c <= 0xF4) {
    partial_ = std::string(1, byte);
    needed_ = c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
    return;
  }
  out += byte;
}

void Utf8ToCp437::Flush(std::string& out) {
  out += partial_;
  partial_.clear();
  needed_ = 0;
}

std::string Cp437ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3);
  for (const char c : text) out += kGlyphs[static_cast<unsigned char>(c)];
  return out;
}

namespace {

// Decodes one UTF-8 character at `i`; false when the bytes there are not one (overlong forms,
// surrogates and code points past U+10FFFF included).
bool NextUtf8(std::string_view text, std::size_t& i, char32_t& code) {
  const auto b = static_cast<unsigned char>(text[i]);
  int more = 0;
  if (b < 0x80) {
    code = b;
  } else if ((b & 0xE0) == 0xC0 && b >= 0xC2) {
    code = b & 0x1F, more = 1;
  } else if ((b & 0xF0) == 0xE0) {
    code = b & 0x0F, more = 2;
  } else if ((b & 0xF8) == 0xF0 && b <= 0xF4) {
    code = b & 0x07, more = 3;
  } else {
    return false;
  }
  if (more > 0 && i + more >= text.size()) return false;
  for (int k = 1; k <= more; ++k) {
    const auto c = static_cast<unsigned char>(text[i + k]);
    if ((c & 0xC0) != 0x80) return false;
    code = (code << 6) | (c & 0x3F);
  }
  if ((more == 2 && code < 0x800) || (more == 3 && (code < 0x10000 || code > 0x10FFFF)) ||
      (code >= 0xD800 && code <= 0xDFFF))
    return false;
  i += more + 1;
  return true;
}

}  // namespace

bool IsWideUtf8(std::string_view text) {
  bool wide = false;
  for (std::size_t i = 0; i < text.size();) {
    char32_t code = 0;
    if (!NextUtf8(text, i, code)) return false;
    wide = wide || code >= 0x80;
  }
  return wide;
}

std::string Utf8TextToCp437(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  Utf8ToCp437 decoder;
  for (const char c : text) decoder.Take(c, out);
  decoder.Flush(out);
  return out;
}

}  // namespace tardex
