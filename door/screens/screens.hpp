#pragma once
// Sending the fixed pictures, in the variant the caller's graphics mode asks for.
namespace tardex {

struct Session;
struct CallerValues;

// The colour pictures are for a caller whose graphics mode is exactly "COLOR".
bool WantsColour(const CallerValues& values);

void ShowTitleScreen(Session& s);
void ShowHelpScreen(Session& s);
[[noreturn]] void ShowRatioNotice(Session& s);
void ShowFileInfoBox(Session& s);
void ShowRestoringScreen(Session& s);
void ShowReadyToSend(Session& s);
void ShowTransferResult(Session& s, bool succeeded);

}  // namespace tardex
