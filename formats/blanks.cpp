/*
 * Narrows a view past blanks and tabs without copying, so the result still points into the
 * caller's text.
 */
#include "formats/blanks.hpp"

namespace tardex {

std::string_view WithoutBlanks(std::string_view text, BlankEnds ends) {
  constexpr std::string_view kBlanks = " \t";
  if (ends != BlankEnds::Trailing) {
    const auto first = text.find_first_not_of(kBlanks);
    text.remove_prefix(first == std::string_view::npos ? text.size() : first);
  }
  if (ends != BlankEnds::Leading) {
    const auto last = text.find_last_not_of(kBlanks);
    // With no other character left, the result is empty.
    text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
  }
  return text;
}

}  // namespace tardex
