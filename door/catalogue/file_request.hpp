#pragma once
// Asking the caller for a file kept on tape and finding it in the catalogues.
#include "door/core/records/session.hpp"

namespace tardex {

// One request from the top: allowance check, screen, prompt, search; returns where the caller
// goes next.
Next FileRequest(Session& s);

}  // namespace tardex
