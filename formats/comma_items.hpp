#pragma once
// Items on one line of a settings file: separated by commas, read in order; an item may be
// enclosed in double quotes and then hold commas; blanks around an unquoted item are not part of it.
#include <string>
#include <string_view>
#include <vector>

namespace tardex {

std::vector<std::string> CommaItems(std::string_view line);

// The n-th item (from 1), empty when the line has fewer.
std::string ItemAt(const std::vector<std::string>& items, std::size_t n);

}  // namespace tardex
