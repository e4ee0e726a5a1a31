/*
 * Drops the first character whatever it is; an empty text stays empty, where substr(1) would
 * throw.
 */
#include "converter/text_rules.hpp"

namespace tardex::dropcvt {

std::string WithoutFirstCharacter(std::string_view text) {
  return std::string(text.empty() ? text : text.substr(1));
}

}  // namespace tardex::dropcvt
