#include "door/screens/screens.hpp"

#include "door/core/exits.hpp"
#include "door/core/session.hpp"
#include "door/core/terminal.hpp"
#include "door/screens/pictures.hpp"

namespace tardex {

bool WantsColour(const Session& s) { return s.Values.Caller[kGraphicsMode] == "COLOR"; }

void ShowTitleScreen(Session& s) { SendPicture(s, screens::TitleScreen(WantsColour(s))); }

void ShowHelpScreen(Session& s) {
  ClearScreen(s);
  SendPicture(s, screens::HelpScreen(WantsColour(s)));
  PressAnyKey(s);
}

void ShowRatioNotice(Session& s) {
  ClearScreen(s);
  SendPicture(s, screens::RatioNotice(WantsColour(s)));
  PressAnyKey(s);
  ExitToBbs(s);
}

void ShowFileInfoBox(Session& s) { SendPicture(s, screens::FileInfoBox(WantsColour(s))); }

// The plain notice clears the screen itself before it starts from the top left.
void ShowRestoringScreen(Session& s) {
  const bool colour = WantsColour(s);
  if (!colour) ClearScreen(s);
  SendPicture(s, screens::RestoringNotice(colour));
}

void ShowReadyToSend(Session& s) { SendPicture(s, screens::ReadyToSendBox(WantsColour(s))); }

// The result screens exist in colour only and go out whatever the graphics mode.
void ShowTransferResult(Session& s, bool succeeded) {
  ClearScreen(s);
  SendPicture(s, succeeded ? screens::SuccessScreen() : screens::FailureScreen());
}

}  // namespace tardex
