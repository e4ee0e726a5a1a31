/*
 * Drains the waiting keys into LocalKeys in the order read, running no action.
 */
#include "door/core/records/sysop_console.hpp"

#include "door/core/records/session.hpp"

namespace tardex {

void KeysOnlyConsole::PollHotKeys(Session& s) {
  while (auto key = s.Devices.Console.ReadKey()) s.State.HotKeys.LocalKeys.push_back(*key);
}

}  // namespace tardex
