#pragma once
// Paging through an area's list of file descriptions.
#include <string>
#include <string_view>

namespace tardex {

struct Session;
struct CallerValues;

// What a list's pages share: the prompt after each page, and the stars either side of its title.
inline constexpr std::string_view kPagePrompt = " Press any Key to Continue or Q to Quit ";
inline constexpr std::string_view kTitleStars = " ****** ";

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
