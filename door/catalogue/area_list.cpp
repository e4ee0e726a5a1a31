#include "door/catalogue/area_list.hpp"

#include "door/core/session.hpp"

namespace tardex {

AreaChoice ChooseArea(const Session& s, int area) {
  return AreaChoice{area, "AREA" + std::to_string(area) + ".LST", s.AreaLevels[area], s.settings.Areas[area].Name};
}

// Provisional until the list viewer lands: an allowed area returns straight to the menu.
void ShowAreaList(Session&, const AreaChoice&) {}

}  // namespace tardex
