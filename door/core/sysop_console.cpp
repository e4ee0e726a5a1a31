#include "door/core/sysop_console.hpp"

#include "door/core/session.hpp"

namespace tardex {

void KeysOnlyConsole::PollHotKeys(Session& s) {
  while (auto key = s.console.ReadKey()) s.keys.push_back(*key);
}

}  // namespace tardex
