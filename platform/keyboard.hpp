#pragma once
// Turning the bytes a sysop's terminal sends into keys: F2, F7, F10 and the cursor keys in their
// CSI and SS3 forms (xterm, the Linux console, tmux, screen), Alt+D as ESC "d" or ESC "D", and a
// lone ESC once no more bytes follow.
#include <optional>
#include <string>

#include "platform/devices.hpp"

namespace tardex {

// Takes one key from the front of `pending`. With `more_may_follow`, a sequence that is not yet
// complete is left in place (nothing returned) so the caller can wait a moment for its rest.
std::optional<Key> DecodeKey(std::string& pending, bool more_may_follow);

}  // namespace tardex
