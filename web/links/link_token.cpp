/*
 * Makes, checks and hashes link tokens. A new token is random bytes spelled out in a URL-safe
 * alphabet. When a token comes back in a request, its shape can be checked cheaply before its hash
 * is worked out for the look-up. Nothing here keeps state between calls.
 */
#include "web/links/link_token.hpp"

#include <nettle/sha2.h>
#include <sys/random.h>

#include <array>
#include <cerrno>

namespace tardex::links {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

bool IsTokenCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

// getrandom() gives up to 256 bytes whole once the pool is ready; it is only interrupted while
// waiting for the pool at boot.
bool FillRandom(unsigned char* bytes, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const ssize_t n = ::getrandom(bytes + got, count - got, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::optional<std::string> NewLinkToken() {
  std::array<unsigned char, kTokenBytes> bytes{};
  if (!FillRandom(bytes.data(), bytes.size())) return std::nullopt;
  std::string text;
  text.reserve(kTokenLength);
  // Sixteen bytes are 128 bits: 21 characters take 126 and leave 2, which the step after the loop
  // pads with four zero bits into the 22nd. Bits shifted out at the top of `bits` have already
  // been written.
  unsigned bits = 0, pending = 0;
  for (const unsigned char byte : bytes) {
    bits = (bits << 8) | byte;
    pending += 8;
    while (pending >= 6) {
      pending -= 6;
      text += kAlphabet[(bits >> pending) & 63];
    }
  }
  if (pending > 0) text += kAlphabet[(bits << (6 - pending)) & 63];
  return text;
}

bool HasTokenShape(std::string_view text) {
  if (text.size() != kTokenLength) return false;
  for (const char c : text)
    if (!IsTokenCharacter(c)) return false;
  return true;
}

std::string TokenHash(std::string_view token) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, token.size(), reinterpret_cast<const std::uint8_t*>(token.data()));
  // Raw bytes, not hex: a zero byte may occur, so the string's length counts, not a terminator.
  std::string digest(SHA256_DIGEST_SIZE, '\0');
  sha256_digest(&context, digest.size(), reinterpret_cast<std::uint8_t*>(digest.data()));
  return digest;
}

}  // namespace tardex::links
