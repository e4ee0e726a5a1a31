#pragma once
// Names from a volume inside the tab-separated lines the archive writes (the tape map,
// tardex.new): a byte below 0x20, 0x7F and "%" go as %XX, so that no name splits its line.
#include <string>
#include <string_view>
#include <vector>

namespace tardex {

// The fields of one line, split at every tab.
std::vector<std::string_view> TabFields(std::string_view line);

void AppendEscapedName(std::string& out, std::string_view name);
std::string EscapedName(std::string_view name);
// A "%" that no two hex digits follow stands for itself.
std::string UnescapedName(std::string_view text);

}  // namespace tardex
