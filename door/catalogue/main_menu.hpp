#pragma once
// The caller's hub: the four areas, the download request, help, and the way out.
#include "door/core/records/session.hpp"

namespace tardex {

// Draws the menu and acts on one answer; returns where the caller goes next.
Next MainMenu(Session& s);

}  // namespace tardex
