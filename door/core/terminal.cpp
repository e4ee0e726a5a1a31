/*
 * Sends text to the sysop's console and the caller's line together, and takes keys back from both.
 * SendLine and SendText share one routine that also counts output for the pager, checks carrier
 * and time, and polls the hot keys; SendColoured does no counting. A line of input draws on
 * stacked commands, then console keys, then the caller, while a single key passes over the stack.
 * LineCount, PendingColour and InputLine are shared through the session, and as the pager itself
 * reads a line, a send can overwrite InputLine.
 */
#include "door/core/terminal.hpp"

#include <algorithm>
#include <cmath>

#include "door/core/exits.hpp"
#include "door/core/session.hpp"
#include "door/core/watchdogs.hpp"
#include "door/screens/colours.hpp"
#include "door/sysop/hot_keys.hpp"
#include "door/sysop/status_bar.hpp"
#include "formats/letter_case.hpp"

namespace tardex {

namespace {

void ToLocalFrom(Session& s, std::string_view text, Origin origin) {
  if (origin == Origin::Outside)
    s.console.WriteOutside(text);
  else
    s.console.Write(text);
}

// When the caller has been sent a screenful without answering, the pager asks before going on.
void RunPager(Session& s, std::string_view last_text, Origin origin) {
  // Cleared before anything is sent, because SendLine comes back through CountOutput and a count
  // still at the limit would start a second pager inside this one.
  s.state.LineCount = 0;
  SendLine(s, last_text, origin);
  while (true) {
    SendInColour(s, TextColour::BrightGreen, "                            PRESS ENTER TO CONTINUE");
    const std::string answer = ReadLine(s, "");
    const char last = answer.empty() ? '\0' : UpperLetter(answer.back());
    // Only the last letter of the answer counts. Plain ENTER or C goes on with the pager still
    // active, N also switches it off through NonStop, and anything else asks again.
    if (last == '\0' || last == 'C') break;
    if (last == 'N') {
      s.state.NonStop = true;
      break;
    }
  }
  s.state.LineCount = 0;
}

void CountOutput(Session& s, int count, std::string_view text, Origin origin) {
  s.state.LineCount += count;
  if (!s.state.NonStop && !s.state.Ending && s.state.LineCount >= kPagerLines) RunPager(s, text, origin);
}

void SendWithEnd(Session& s, std::string_view text, Origin origin, bool line_end) {
  std::string local(text);
  if (line_end) local += "\r\n";
  ToLocalFrom(s, local, origin);
  if (!s.state.LocalMode) {
    // The pending colour goes to the caller only, ahead of the text, and is cleared so that the
    // next send does not repeat it.
    std::string remote = s.state.PendingColour;
    s.state.PendingColour.clear();
    remote += text;
    if (line_end) remote += "\r\n";
    ToCaller(s, remote);
    CheckCarrier(s);
  }
  // LineCount is a weight, not a number of rows: a SendText followed by a SendLine adds 1 + 2 = 3.
  CountOutput(s, line_end ? 2 : 1, text, origin);
  CheckTimeLimit(s, text, origin);
  WarnTimeLeft(s, text, origin);
  PollHotKeys(s);
}

// The next key of a line being typed: stacked commands first, then the sysop's keyboard, then
// the caller. Nothing when neither has a key.
std::optional<char> NextLineKey(Session& s, bool& from_stack) {
  from_stack = false;
  if (!s.state.TypeAhead.empty()) {
    const char c = s.state.TypeAhead.front();
    s.state.TypeAhead.erase(0, 1);
    from_stack = true;
    return c;
  }
  CheckCarrier(s);
  PollHotKeys(s);
  if (!s.keys.empty()) {
    const Key key = s.keys.front();
    s.keys.pop_front();
    // Function and cursor keys that are not hot keys read as control keys and are ignored.
    return key.kind == Key::Kind::Char ? key.ch : '\0';
  }
  // Reached only when no stacked or console key is waiting. A local session has no caller to read,
  // so it ends with nothing and ReadLine waits.
  if (!s.state.LocalMode && s.line) return s.line->ReadByte();
  return std::nullopt;
}

[[noreturn]] void InactivityExit(Session& s) {
  SendLine(s, "No input in " + s.state.InactivityMinutes + " minutes!  Returning to BBS.");
  FinishSession(s);
}

// Sleeps until something may have arrived, or the next clock second.
void AwaitInput(Session& s, bool watch_line) {
  // At clock 100.4 the wait is set to end at 101, so a silent line still lets the calling loop
  // check its deadline and carrier about once a second.
  const double next_second = std::floor(s.clock.Now()) + 1;
  s.waiter.WaitForInput(next_second, watch_line && !s.state.LocalMode ? s.line.get() : nullptr);
}

// Goes round SendWithEnd, so typed characters add nothing to LineCount and cannot set off the
// pager in the middle of a line.
void Echo(Session& s, std::string_view bytes) {
  s.console.WriteOutside(bytes);
  if (!s.state.LocalMode) ToCaller(s, bytes);
}

// Everything after the first ";" is typed for the caller later, one command per line.
void StackCommands(Session& s) {
  std::string& line = s.state.InputLine;
  const auto semicolon = line.find(';');
  if (semicolon == std::string::npos) return;
  // Typing "A;B;C" leaves "A" in InputLine and adds "B\rC\r" here, so the next two ReadLine calls
  // get B and C without waiting. The closing '\r' ends the last command.
  s.state.TypeAhead += line.substr(semicolon + 1);
  line.erase(semicolon);
  for (char& c : s.state.TypeAhead)
    if (c == ';') c = '\r';
  s.state.TypeAhead += '\r';
}

}  // namespace

void ToLocal(Session& s, std::string_view text) { s.console.Write(text); }

void ToCaller(Session& s, std::string_view bytes) {
  if (!s.state.LocalMode && s.line) s.line->Write(bytes);
}

void SendLine(Session& s, std::string_view text, Origin origin) { SendWithEnd(s, text, origin, true); }

void SendText(Session& s, std::string_view text, Origin origin) { SendWithEnd(s, text, origin, false); }

void SendColoured(Session& s, std::string_view text, Origin origin) {
  // Copied first because both the console and the caller need the colour before it is cleared.
  const std::string colour = s.state.PendingColour;
  if (origin == Origin::Outside) {
    s.console.WriteLeadingOutside(colour, text);
  } else {
    s.console.Write(colour + std::string(text));
  }
  CheckCarrier(s);
  if (!s.state.LocalMode) ToCaller(s, colour + std::string(text));
  s.state.PendingColour.clear();
  PollHotKeys(s);
}

std::string ReadLine(Session& s, std::string_view prompt) {
  SendText(s, prompt);
  // Has to follow the prompt: sending it may run the pager, whose own ReadLine leaves its answer
  // in InputLine and sets its own deadline.
  s.state.InputLine.clear();
  s.state.LineCount = 0;
  s.state.InactivityMinutes = "5";
  // Set once for the whole line, and keys typed in the loop below do not extend it: a line begun
  // at second 36000 has until 36300.
  s.state.InputDeadline = SecondsSinceMidnight(s) + 5 * 60;
  while (true) {
    if (SecondsSinceMidnight(s) > s.state.InputDeadline) InactivityExit(s);
    bool from_stack = false;
    const auto key = NextLineKey(s, from_stack);
    if (!key) {
      AwaitInput(s, true);
      continue;
    }
    const char c = *key;
    if (c == '\r') {
      SendLine(s, "");
      break;
    }
    if (c == '\b' || c == '\a') {
      // With nothing typed, nothing is echoed, so the cursor cannot back up into the prompt.
      // Otherwise the echo steps back, blanks the character and steps back again.
      if (!s.state.InputLine.empty()) {
        s.state.InputLine.pop_back();
        Echo(s, "\b \b");
      }
      continue;
    }
    // Without the cast, bytes from 128 up would be negative where char is signed and be dropped as
    // control keys.
    if (static_cast<unsigned char>(c) < ' ') continue;
    Echo(s, std::string_view(&c, 1));
    if (s.state.InputLine.size() < 255) s.state.InputLine += c;
    CheckCarrier(s);
  }
  StackCommands(s);
  s.state.PendingColour.clear();
  // Returned as a copy, so a later read that reuses InputLine does not change the caller's answer.
  return s.state.InputLine;
}

// Leaves TypeAhead alone, so stacked commands wait for the next ReadLine and do not answer a
// single-key prompt. Bytes from the line become Char keys; other kinds can come only from the
// console queue.
Key GetKey(Session& s) {
  s.state.InactivityMinutes = "5";
  s.state.InputDeadline = SecondsSinceMidnight(s) + 5 * 60;
  if (SecondsSinceMidnight(s) > s.state.InputDeadline) InactivityExit(s);
  CheckCarrier(s);
  PollHotKeys(s);
  auto take_local = [&]() -> std::optional<Key> {
    if (s.keys.empty()) return std::nullopt;
    const Key key = s.keys.front();
    s.keys.pop_front();
    return key;
  };
  if (auto key = take_local()) return *key;
  if (s.state.LocalMode) {
    // The sysop at the board's own keyboard has no time limit.
    while (true) {
      s.waiter.WaitForInput(std::floor(s.clock.Now()) + 1, nullptr);
      PollHotKeys(s);
      if (auto key = take_local()) {
        CheckCarrier(s);
        return *key;
      }
    }
  }
  while (true) {
    CheckCarrier(s);
    if (SecondsSinceMidnight(s) > s.state.InputDeadline) InactivityExit(s);
    if (s.line) {
      if (auto c = s.line->ReadByte()) {
        CheckCarrier(s);
        return Key::Char(*c);
      }
    }
    PollHotKeys(s);
    if (auto key = take_local()) {
      CheckCarrier(s);
      return *key;
    }
    AwaitInput(s, true);
  }
}

void PressAnyKey(Session& s) {
  DrawStatusBar(s);
  SendInColour(s, TextColour::BrightGreen, CursorTo(23, 30) + "<<<Press any Key>>>");
  SendLine(s, "");
  GetKey(s);
}

void PressEnterToContinue(Session& s) {
  // The ReadLine below counts its empty prompt as output; a count near the limit could otherwise
  // bring up the pager on top of this prompt.
  s.state.LineCount = 0;
  SendInColour(s, TextColour::BrightWhite, "Press ");
  SendInColour(s, TextColour::BrightGreen, "[ENTER]");
  SendInColour(s, TextColour::BrightWhite, " to continue...");
  ReadLine(s, "");
}

void ClearWithoutStatusLine(Session& s) {
  if (!s.state.LocalMode) ToCaller(s, "\x1b[40m\x1b[2J\x1b[1H\r");
  ToLocal(s, "\x1b[40m\x1b[2J\x1b[1H\r\n\x1b[23;1H" + std::string(78, ' ') + "\r\n\x1b[1;1H");
}

// Erasing the console takes the status rows with it, hence the second draw. Blanking row 23 is for
// the console alone; the caller gets just the clear and the home position.
void ClearScreen(Session& s) {
  DrawStatusBar(s);
  if (!s.state.LocalMode) ToCaller(s, "\x1b[40m\x1b[2J\x1b[1H\r");
  ToLocal(s, "\x1b[40m\x1b[2J\x1b[1H\r\n\x1b[23;1H" + std::string(78, ' ') + "\r\n");
  DrawStatusBar(s);
}

// The first sequence goes to column 1 of the row and the second moves right by col, so
// CursorTo(23, 30) leaves 30 cells free and writes from column 31.
std::string CursorTo(int row, int col) {
  return "\x1b[" + std::to_string(row) + "H\x1b[" + std::to_string(col) + "C";
}

// Counts changes of the clock reading, not elapsed time, so the first may come early. Testing for
// a different value rather than a greater one lets the drop to 0 at midnight count too. The test
// comes last, so n of 0 still waits for one change.
void WaitSeconds(Session& s, int n) {
  int count = 0;
  do {
    const double noted = SecondsSinceMidnight(s);
    while (SecondsSinceMidnight(s) == noted) {
      PollHotKeys(s);
      s.waiter.WaitForInput(noted + 1, nullptr);
    }
    ++count;
  } while (count < n);
}

void SendPicture(Session& s, const std::vector<std::string>& lines) {
  // Each row passes through SendLine, so a long picture can be halted by the pager partway.
  for (const auto& line : lines) SendLine(s, line);
}

// A text wider than the screen starts at its left edge rather than at a column left of it.
int CentredColumn(std::size_t length) { return std::max(0, 40 - static_cast<int>(length / 2)); }

}  // namespace tardex
