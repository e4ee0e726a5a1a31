#include "door/screens/screens.hpp"

#include "door/core/spine/exits.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/screens/pictures.hpp"

namespace tardex {

bool WantsColour(const CallerValues& values) { return values.Caller[kGraphicsMode] == "COLOR"; }

void ShowTitleScreen(Session& s) { SendPicture(s, screens::TitleScreen(WantsColour(s.Values))); }

void ShowHelpScreen(Session& s) {
  ClearScreen(s);
  SendPicture(s, screens::HelpScreen(WantsColour(s.Values)));
  PressAnyKey(s);
}

void ShowRatioNotice(Session& s) {
  ClearScreen(s);
  SendPicture(s, screens::RatioNotice(WantsColour(s.Values)));
  PressAnyKey(s);
  ExitToBbs(s);
}

void ShowFileInfoBox(Session& s) { SendPicture(s, screens::FileInfoBox(WantsColour(s.Values))); }

// The plain notice clears the screen itself before it starts from the top left.
void ShowRestoringScreen(Session& s) {
  const bool colour = WantsColour(s.Values);
  if (!colour) ClearScreen(s);
  SendPicture(s, screens::RestoringNotice(colour));
}

void ShowReadyToSend(Session& s) { SendPicture(s, screens::ReadyToSendBox(WantsColour(s.Values))); }

// The result screens exist in colour only and go out whatever the graphics mode.
void ShowTransferResult(Session& s, bool succeeded) {
  ClearScreen(s);
  SendPicture(s, succeeded ? screens::SuccessScreen() : screens::FailureScreen());
}

}  // namespace tardex
