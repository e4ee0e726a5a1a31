/*
 * Walks the text once, copying each character that can be shown and escaping the rest.
 * PrintableCharacter judges the bytes from 80 up and returns 0 to refuse; the loop then moves on
 * by a single byte, so a broken sequence is escaped byte by byte and a good character after it is
 * still found.
 */
#include "formats/shown_text.hpp"

namespace tardex {

namespace {

bool Continues(std::string_view text, std::size_t at, unsigned char low = 0x80, unsigned char high = 0xbf) {
  // A character cut off by the end of the text is refused here, so callers need no length check.
  if (at >= text.size()) return false;
  const auto c = static_cast<unsigned char>(text[at]);
  return c >= low && c <= high;
}

// The length of the well-formed UTF-8 character at `at` that is no control character, else 0.
std::size_t PrintableCharacter(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead == 0xc2) return Continues(text, at + 1, 0xa0) ? 2 : 0;  // C2 80..9F are controls
  if (lead > 0xc2 && lead <= 0xdf) return Continues(text, at + 1) ? 2 : 0;
  if (lead >= 0xe0 && lead <= 0xef) {
    // E0 followed by less than A0 would be an overlong form, and ED followed by more than 9F a
    // surrogate.
    const unsigned char low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;
    return Continues(text, at + 1, low, high) && Continues(text, at + 2) ? 3 : 0;
  }
  if (lead >= 0xf0 && lead <= 0xf4) {
    // F0 followed by less than 90 is overlong again, and F4 followed by more than 8F passes
    // U+10FFFF.
    const unsigned char low = lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xf4 ? 0x8f : 0xbf;
    return Continues(text, at + 1, low, high) && Continues(text, at + 2) && Continues(text, at + 3) ? 4 : 0;
  }
  return 0;
}

void AppendEscape(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case 0x1b:
      out += "\\e";
      break;
    case '\n':
      out += "\\n";
      break;
    case '\r':
      out += "\\r";
      break;
    case '\t':
      out += "\\t";
      break;
    case '\\':
      out += "\\\\";
      break;
    default:
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 0xf]};
  }
}

}  // namespace

std::string ShownEscaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto c = static_cast<unsigned char>(text[at]);
    // The backslash is left out so that a backslash and an n in the text cannot be confused with
    // an escaped line end.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += text[at++];
    } else if (const std::size_t length = c >= 0x80 ? PrintableCharacter(text, at) : 0; length > 0) {
      out.append(text.substr(at, length));
      at += length;
    } else {
      AppendEscape(out, c);
      ++at;
    }
  }
  return out;
}

}  // namespace tardex
