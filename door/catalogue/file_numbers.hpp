#pragma once
// The caller's answer under a list of numbered files: one number, or several separated by commas
// or blanks, with ranges ("1,3,12", "2-5 9").
#include <cstddef>
#include <string_view>
#include <vector>

namespace tardex {

// The numbers the answer names, each 1 to `count`, in the order given, a number named twice
// taken once. Empty when any part of the answer is no number of the list (a word, 0, a number
// past the last, a range that runs backwards): the caller is shown the page again.
std::vector<std::size_t> FileNumbers(std::string_view answer, std::size_t count);

}  // namespace tardex
