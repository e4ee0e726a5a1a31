#pragma once
// Paging through an area's list of file descriptions.
#include <string>

namespace tardex {

struct Session;
struct CallerValues;

struct AreaChoice {
  int AreaNumber = 0;
  std::string ListFile;
  float RequiredLevel = 0;
  std::string DisplayName;
};

AreaChoice ChooseArea(const CallerValues& values, int area);

// Shows the list; the main menu is drawn again afterwards.
void ShowAreaList(Session& s, const AreaChoice& choice);

}  // namespace tardex
