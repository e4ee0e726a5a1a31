#include "door/download/pipeline.hpp"

#include "door/core/colours.hpp"
#include "door/core/terminal.hpp"
#include "door/download/protocol.hpp"
#include "door/download/transfer_checks.hpp"
#include "formats/letter_case.hpp"
#include "formats/number_text.hpp"

namespace tardex {

namespace {

std::string MenuLine() {
  std::string line;
  for (const auto& choice : ProtocolChoices())
    line += (line.empty() ? "" : "  ") + std::string(choice.MenuEntry);
  return line;
}

// The prompt stands below the file information box, which stays on the screen around it.
std::string AskProtocol(Session& s) {
  SendInColour(s, TextColour::BrightMagenta, CursorTo(17, 26) + "SELECT  PROTOCOL OR Q TO QUIT");
  const std::string menu = MenuLine();
  SendInColour(s, TextColour::BrightMagenta, CursorTo(19, CentredColumn(menu.size())) + menu);
  SendInColour(s, TextColour::Yellow, CursorTo(21, 38) + "{ }");
  SendInColour(s, TextColour::BrightRed, CursorTo(21, 39));
  const std::string answer = ReadLine(s, "");
  // The name and the estimate go into the box's white fields.
  SendInColour(s, TextColour::BlackOnWhite, "");
  SendLine(s, "");
  return answer;
}

void ShowPlan(Session& s, const TransferPlan& plan) {
  SendColoured(s, CursorTo(9, 36) + std::string(plan.Protocol->ShownName));
  SendColoured(s, CursorTo(10, 36) + NumberText(plan.EstimateMinutes));
  SendColoured(s, CursorTo(22, 1));
  for (int row = 17; row <= 21; ++row)
    SendInColour(s, TextColour::BrightGreen, CursorTo(row, 1) + std::string(75, ' '));
}

}  // namespace

Next SelectProtocol(Session& s, const TapeEntry& entry) {
  const ProtocolChoice* protocol = nullptr;
  while (!protocol) {
    std::string answer = AskProtocol(s);
    // A local run is estimated, and its batch file called, as if at 2400.
    if (s.State.LocalStart) s.Values.Caller[kLineSpeed] = "2400";
    answer = UpperCase(answer);
    if (answer == "Q") return Next::MainMenu;
    if (answer.size() == 1) protocol = FindProtocol(answer[0]);
  }
  const TransferPlan plan = BuildPlan(s, entry, *protocol);
  ShowPlan(s, plan);
  WaitSeconds(s, 4);
  return CheckTransfer(s, entry, plan);
}

}  // namespace tardex
