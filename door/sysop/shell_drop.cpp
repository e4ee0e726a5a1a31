#include "door/sysop/hot_keys.hpp"

namespace tardex {

// Provisional until the sysop's console lands.
void DropToDos(Session&) {}

}  // namespace tardex
