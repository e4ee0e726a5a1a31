#include "converter/text_rules.hpp"

namespace tardex::dropcvt {

std::string WithoutTrailingBlanks(std::string_view text) {
  const auto end = text.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1));
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) { return UpperCase(a) == UpperCase(b); }

std::string WithoutFirstCharacter(std::string_view text) {
  return std::string(text.empty() ? text : text.substr(1));
}

}  // namespace tardex::dropcvt
