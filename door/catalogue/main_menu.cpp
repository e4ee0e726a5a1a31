/*
 * Draws one menu screen, reads one answer and turns it into the session's next step. Digits 1 to 4
 * show an area's list from here once its access check passes, D is handed on through the returned
 * Next value, and H calls the help screen directly. There is no loop here: returning
 * Next::MainMenu asks for the menu again.
 */
#include "door/catalogue/main_menu.hpp"

#include "door/catalogue/area_list.hpp"
#include "door/core/spine/colours.hpp"
#include "door/core/spine/exits.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/download/eligibility.hpp"
#include "door/screens/screens.hpp"

namespace tardex {

namespace {

void DrawMainMenu(Session& s) {
  const auto& areas = s.Values.Settings.Areas;
  ClearScreen(s);
  SendInColour(s, TextColour::BrightRed, CursorTo(2, 28) + " OFFLINE AREA SELECTION ");
  SendInColour(s, TextColour::BrightMagenta, CursorTo(3, 28) + " ********************** ");
  // Texts of one colour follow each other without the colour being chosen again.
  SendInColour(s, TextColour::BrightWhite, "");
  SendColoured(s, CursorTo(8, 14) + "[1]");
  SendColoured(s, CursorTo(8, 50) + "[2]");
  SendColoured(s, CursorTo(10, 14) + "[3]");
  SendColoured(s, CursorTo(10, 50) + "[4]");
  SendColoured(s, CursorTo(12, 14) + "[D]");
  SendColoured(s, CursorTo(12, 50) + "[X]");
  // Places 1 to 4 match the digits drawn beside the names, so the settings' areas must reach place
  // 4.
  SendInColour(s, TextColour::Yellow, CursorTo(8, 19) + areas[1].Name);
  SendColoured(s, CursorTo(8, 55) + areas[2].Name);
  SendColoured(s, CursorTo(10, 19) + areas[3].Name);
  SendColoured(s, CursorTo(10, 55) + areas[4].Name);
  SendColoured(s, CursorTo(12, 19) + "DOWNLOAD");
  SendColoured(s, CursorTo(12, 55) + "EXIT");
  SendInColour(s, TextColour::BrightRed, CursorTo(16, 30) + "( ENTER H FOR HELP )");
  SendLine(s, "");
  SendInColour(s, TextColour::BrightMagenta, CursorTo(18, 28) + "PLEASE SELECT AN OPTION >> ");
}

}  // namespace

Next MainMenu(Session& s) {
  DrawMainMenu(s);
  const std::string answer = ReadAnswer(s, "");
  // The size test comes first, so answer[0] exists when it is read; '3' - '0' then gives area 3.
  if (answer.size() == 1 && answer[0] >= '1' && answer[0] <= '4') {
    const AreaChoice choice = ChooseArea(s.Values, answer[0] - '0');
    if (CheckAreaAccess(s, choice.RequiredLevel)) ShowAreaList(s, choice);
    return Next::MainMenu;
  }
  if (answer == "D") return Next::FileRequest;
  if (answer == "X") ExitToBbs(s);
  if (answer == "H") ShowHelpScreen(s);
  // An empty or unknown answer ends here too, with no message.
  return Next::MainMenu;
}

}  // namespace tardex
