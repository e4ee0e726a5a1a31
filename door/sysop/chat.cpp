#include "door/sysop/hot_keys.hpp"

namespace tardex {

// Provisional until the sysop's console lands.
void SysopChat(Session&) {}

}  // namespace tardex
