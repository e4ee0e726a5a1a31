/*
 * Splits tab-separated lines and makes names fit to stand in them: AppendEscapedName writes the
 * bytes that would upset a line as %XX, and UnescapedName turns them back.
 */
#include "formats/tab_separated.hpp"

namespace tardex {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

// The fields are views into `line`, which must outlive them; n tabs give n + 1 fields, empty ones
// included.
std::vector<std::string_view> TabFields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

void AppendEscapedName(std::string& out, std::string_view name) {
  static const char hex[] = "0123456789ABCDEF";
  for (const char ch : name) {
    // Where char is signed, a byte from 0x80 up would be negative and count as below 0x20.
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f || c == '%')
      out.append({'%', hex[c >> 4], hex[c & 15]});
    else
      out += ch;
  }
}

std::string EscapedName(std::string_view name) {
  std::string out;
  AppendEscapedName(out, name);
  return out;
}

std::string UnescapedName(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A % without two hex digits after it stays as it is.
    if (text[i] == '%' && i + 2 < text.size() && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
      // Skipping the digits keeps a decoded % from being read again: %2541 gives %41.
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace tardex
