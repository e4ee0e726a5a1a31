#pragma once
// The door's fixed full-screen pictures, lines sent one by one: the colour variant placed with
// ANSI sequences, the plain one the same drawing in characters from the cursor. Each is drawn
// the first time it is shown and kept for the rest of the run.

#include <string>
#include <vector>

namespace tardex::screens {

using Picture = std::vector<std::string>;  // each line is one text the door sends with SendLine

std::string rep(int n, char c);  // n copies of c

const Picture& TitleScreen(bool colour);      // colour 19 lines, plain 18
const Picture& HelpScreen(bool colour);       // 23 / 20
const Picture& RatioNotice(bool colour);      // 15 / 17
const Picture& FileInfoBox(bool colour);      // 15 / 14
const Picture& RestoringNotice(bool colour);  // 18 / 19; plain starts with the text of CursorTo(1, 1)
const Picture& ReadyToSendBox(bool colour);   // 9 / 13
const Picture& SuccessScreen();               // 12
const Picture& FailureScreen();               // 7

}  // namespace tardex::screens
