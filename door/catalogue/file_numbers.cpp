#include "door/catalogue/file_numbers.hpp"

#include <algorithm>
#include <optional>

namespace tardex {

namespace {

// Four digits at most, as the lists never reach ten thousand entries; 0 is no file's number.
std::optional<std::size_t> OneNumber(std::string_view digits, std::size_t count) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  std::size_t number = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + static_cast<std::size_t>(c - '0');
  }
  if (number == 0 || number > count) return std::nullopt;
  return number;
}

bool IsSeparator(char c) { return c == ',' || c == ' ' || c == '\t'; }

// One part of the answer, "7" or "2-5", appended to `numbers`; false when it names no files.
bool TakePart(std::string_view part, std::size_t count, std::vector<std::size_t>& numbers) {
  const std::size_t dash = part.find('-');
  const auto first = OneNumber(part.substr(0, dash), count);
  const auto last = dash == std::string_view::npos ? first : OneNumber(part.substr(dash + 1), count);
  if (!first || !last || *last < *first) return false;
  for (std::size_t n = *first; n <= *last; ++n)
    if (std::find(numbers.begin(), numbers.end(), n) == numbers.end()) numbers.push_back(n);
  return true;
}

}  // namespace

std::vector<std::size_t> FileNumbers(std::string_view answer, std::size_t count) {
  std::vector<std::size_t> numbers;
  std::size_t i = 0;
  while (i < answer.size()) {
    if (IsSeparator(answer[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < answer.size() && !IsSeparator(answer[end])) ++end;
    if (!TakePart(answer.substr(i, end - i), count, numbers)) return {};
    i = end;
  }
  return numbers;
}

}  // namespace tardex
