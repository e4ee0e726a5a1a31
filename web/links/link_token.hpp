#pragma once
// A link's token: what the caller's browser holds, 128 random bits in text a URL carries as it
// is. The table keeps only the token's SHA-256, so a copy of tardex.db opens no link.
#include <optional>
#include <string>
#include <string_view>

namespace tardex::links {

// 16 random bytes as base64url without padding: 22 characters of A-Z a-z 0-9 - _.
inline constexpr std::size_t kTokenBytes = 16;
inline constexpr std::size_t kTokenLength = 22;

// A new token from the kernel's random source; nothing (errno set) when it cannot give one.
std::optional<std::string> NewLinkToken();

// Whether `text` has a token's shape: kTokenLength characters of the base64url alphabet. The
// shape is no secret, so a request that fails it is turned away before any look-up.
bool HasTokenShape(std::string_view text);

// The SHA-256 of the token's text, 32 bytes: what the table stores and looks a token up by.
std::string TokenHash(std::string_view token);

}  // namespace tardex::links
