/*
 * Queues every waiting sysop key in arrival order and acts on none.
 */
#include "door/core/sysop_console.hpp"

#include "door/core/session.hpp"

namespace tardex {

void KeysOnlyConsole::PollHotKeys(Session& s) {
  while (auto key = s.Devices.Console.ReadKey()) s.State.HotKeys.LocalKeys.push_back(*key);
}

}  // namespace tardex
