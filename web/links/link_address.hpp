#pragma once
// The address a caller is shown: the board's base address from web.cfg, the token and the file's
// name, and the reading of web.cfg itself.
#include <optional>
#include <string>
#include <string_view>

namespace tardex::links {

inline constexpr const char* kWebConfigName = "web.cfg";

// `text` with every byte outside A-Z a-z 0-9 - . _ ~ written as %XX, so that a name with blanks
// or a '#' reaches the server as the name.
std::string PercentEscaped(std::string_view text);

// base + "/" + token + "/" + the name escaped; one '/' between base and token whether or not the
// base ends in one.
std::string LinkAddress(std::string_view base, std::string_view token, std::string_view name);

// The base address on web.cfg's first line, blanks trimmed. Nothing when the file is missing or
// its first line is empty: the door then offers no link. Any other failure to read it also gives
// nothing, with the reason in `fault`.
std::optional<std::string> LinkBaseFromConfig(const std::string& path, std::string& fault);

}  // namespace tardex::links
