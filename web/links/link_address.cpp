/*
 * Puts together the address of a link and reads the base it begins with. LinkAddress escapes the
 * name only: base and token go in as they are, so they must already be fit for an address. As '/'
 * is escaped too, a name stays one path segment.
 */
#include "web/links/link_address.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>

#include "formats/blanks.hpp"

namespace tardex::links {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

}  // namespace

std::string PercentEscaped(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  escaped.reserve(text.size());
  for (const char c : text) {
    // As a signed char, a byte from 0x80 up would be negative and index kHex out of bounds.
    const auto byte = static_cast<unsigned char>(c);
    if (IsUnreserved(byte)) {
      escaped += c;
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 15];
    }
  }
  return escaped;
}

std::string LinkAddress(std::string_view base, std::string_view token, std::string_view name) {
  std::string address(base);
  if (address.empty() || address.back() != '/') address += '/';
  address += token;
  address += '/';
  address += PercentEscaped(name);
  return address;
}

std::optional<std::string> LinkBaseFromConfig(const std::string& path, std::string& fault) {
  std::ifstream file(path);
  if (!file) {
    // A missing file leaves `fault` untouched, so the caller can tell it from a failure only if
    // `fault` came in empty.
    if (errno != ENOENT) fault = path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  std::string line;
  std::getline(file, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::string base(WithoutBlanks(line, BlankEnds::Both));
  if (base.empty()) return std::nullopt;
  return base;
}

}  // namespace tardex::links
