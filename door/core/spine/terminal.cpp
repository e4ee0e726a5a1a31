#include "door/core/spine/terminal.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "door/core/records/session.hpp"
#include "door/core/spine/colours.hpp"
#include "door/core/spine/exits.hpp"
#include "door/core/spine/watchdogs.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

void ToLocalFrom(SessionDevices& d, std::string_view text, Origin origin) {
  if (origin == Origin::Outside)
    d.Console.WriteOutside(text);
  else
    d.Console.Write(text);
}

// When the caller has been sent a screenful without answering, the pager asks before going on.
void RunPager(Session& s, std::string_view last_text, Origin origin) {
  s.State.Editor.LineCount = 0;
  SendLine(s, last_text, origin);
  while (true) {
    SendInColour(s, TextColour::BrightGreen, "                            PRESS ENTER TO CONTINUE");
    const std::string answer = ReadLine(s, "");
    const char last = answer.empty() ? '\0' : UpperLetter(answer.back());
    if (last == '\0' || last == 'C') break;
    if (last == 'N') {
      s.State.Editor.NonStop = true;
      break;
    }
  }
  s.State.Editor.LineCount = 0;
}

void CountOutput(Session& s, int count, std::string_view text, Origin origin) {
  s.State.Editor.LineCount += count;
  if (!s.State.Editor.NonStop && !s.State.Ending && s.State.Editor.LineCount >= kPagerLines) RunPager(s, text, origin);
}

// Row 23 is the last row of the sysop's text window, above the status line. A line end there
// would scroll the window up a row and carry the picture on it away from where the caller (whose
// screen has rows below) sees it. The cursor stays on that row either way, so on the sysop's
// screen such a line ends with a CR alone.
constexpr int kWindowFoot = 23;

// The row a cursor position's parameters name, read as atoi reads them: digits up to the first
// other byte, a number past the long's range held at its limit.
int RowNamed(std::string_view params) {
  long row = 0;
  for (const char c : params) {
    if (c < '0' || c > '9') break;
    const int digit = c - '0';
    if (row > (LONG_MAX - digit) / 10) return static_cast<int>(LONG_MAX);
    row = row * 10 + digit;
  }
  return static_cast<int>(row);
}

// Whether the text leaves the cursor on the window's last row: its last cursor position is there
// and no line feed follows it. The text is passed over from one escape to the next, a line feed
// between them taking the cursor off whatever row it was on; the byte that ends an escape
// sequence is the sequence's, whatever it is. Only a cursor position names a row, so a text
// without a byte that can end one (most lines of a picture) is not passed over at all.
bool EndsOnWindowFoot(std::string_view text) {
  if (text.find_first_of("Hf") == std::string_view::npos) return false;
  int row = 0;
  std::size_t escape = text.find('\x1b');
  while (escape != std::string_view::npos) {
    std::size_t next = escape + 1;
    if (next < text.size() && text[next] == '[') {
      std::size_t j = escape + 2;
      while (j < text.size() && ((text[j] >= '0' && text[j] <= '9') || text[j] == ';')) ++j;
      if (j < text.size() && (text[j] == 'H' || text[j] == 'f')) {
        const std::string_view params = text.substr(escape + 2, j - escape - 2);
        row = params.empty() || params[0] == ';' ? 1 : RowNamed(params);
      }
      next = j + 1;
    }
    if (next >= text.size()) break;
    escape = text.find('\x1b', next);
    const std::size_t stretch = escape == std::string_view::npos ? std::string_view::npos : escape - next;
    if (text.substr(next, stretch).find('\n') != std::string_view::npos) row = 0;
  }
  return row == kWindowFoot;
}

// Each send is put together here, once for the sysop's screen and once for the caller's; the
// room stays allocated from one send to the next. Nothing the sends call back into while a text
// stands here sends again.
std::string& SendBuffer() {
  thread_local std::string buffer;
  return buffer;
}

void SendWithEnd(Session& s, std::string_view text, Origin origin, bool line_end,
                 bool on_window_foot = false) {
  std::string& buffer = SendBuffer();
  if (line_end) {
    buffer.assign(text);
    buffer += on_window_foot || EndsOnWindowFoot(text) ? "\r" : "\r\n";
    ToLocalFrom(s.Devices, buffer, origin);
  } else {
    ToLocalFrom(s.Devices, text, origin);
  }
  if (!s.Values.Run.LocalMode) {
    buffer.assign(s.State.Editor.PendingColour);
    s.State.Editor.PendingColour.clear();
    buffer += text;
    if (line_end) buffer += "\r\n";
    ToCaller(s, buffer);
    CheckCarrier(s);
  }
  CountOutput(s, line_end ? 2 : 1, text, origin);
  CheckTimeLimit(s, text, origin);
  WarnTimeLeft(s, text, origin);
  s.Devices.Sysop->PollHotKeys(s);
}

// The next key of a line being typed: stacked commands first, then the sysop's keyboard, then
// the caller. Nothing when neither has a key.
std::optional<char> NextLineKey(Session& s, bool& from_stack) {
  from_stack = false;
  if (!s.State.Editor.TypeAhead.empty()) {
    const char c = s.State.Editor.TypeAhead.front();
    s.State.Editor.TypeAhead.erase(0, 1);
    from_stack = true;
    return c;
  }
  CheckCarrier(s);
  s.Devices.Sysop->PollHotKeys(s);
  if (!s.State.HotKeys.LocalKeys.empty()) {
    const Key key = s.State.HotKeys.LocalKeys.front();
    s.State.HotKeys.LocalKeys.pop_front();
    // Function and cursor keys that are not hot keys read as control keys and are ignored.
    return key.Which == Key::Kind::Char ? key.Typed : '\0';
  }
  if (!s.Values.Run.LocalMode && s.Devices.Line) return s.Devices.Line->ReadByte();
  return std::nullopt;
}

[[noreturn]] void InactivityExit(Session& s) {
  SendLine(s, "No input in " + s.State.Editor.InactivityMinutes + " minutes!  Returning to BBS.");
  FinishSession(s.Devices);
}

// Sleeps until something may have arrived, or the next clock second.
void AwaitInput(Session& s, bool watch_line) {
  const double next_second = std::floor(s.Devices.Clock.Now()) + 1;
  s.Devices.Waiter.WaitForInput(next_second,
                                watch_line && !s.Values.Run.LocalMode ? s.Devices.Line.get() : nullptr);
}

void Echo(Session& s, std::string_view bytes) {
  s.Devices.Console.WriteOutside(bytes);
  if (!s.Values.Run.LocalMode) ToCaller(s, bytes);
}

// Everything after the first ";" is typed for the caller later, one command per line.
void StackCommands(SessionState& st) {
  std::string& line = st.Editor.InputLine;
  const auto semicolon = line.find(';');
  if (semicolon == std::string::npos) return;
  st.Editor.TypeAhead += line.substr(semicolon + 1);
  line.erase(semicolon);
  for (char& c : st.Editor.TypeAhead)
    if (c == ';') c = '\r';
  st.Editor.TypeAhead += '\r';
}

// The sysop's screen cleared, with the window's last row blanked above the status line.
const std::string& LocalClear() {
  static const std::string text = "\x1b[40m\x1b[2J\x1b[1H\r\n\x1b[23;1H" + std::string(78, ' ') + "\r\n";
  return text;
}

}  // namespace

void ToLocal(SessionDevices& d, std::string_view text) { d.Console.Write(text); }

void ToCaller(Session& s, std::string_view bytes) {
  if (!s.Values.Run.LocalMode && s.Devices.Line) s.Devices.Line->Write(bytes);
}

void FlushOutput(SessionDevices& d) { GatheredDevices{d.Console, d.Line}.Flush(); }

void FinishSending(Session& s) {
  while (!s.Values.Run.LocalMode && s.Devices.Line && s.Devices.Line->Unsent() > 0) {
    CheckCarrier(s);
    s.Devices.Sysop->PollHotKeys(s);
    s.Devices.Waiter.WaitForRoom(std::floor(s.Devices.Clock.Now()) + 1, *s.Devices.Line);
    s.Devices.Line->Flush();
  }
}

void SendLine(Session& s, std::string_view text, Origin origin) { SendWithEnd(s, text, origin, true); }

void SendText(Session& s, std::string_view text, Origin origin) { SendWithEnd(s, text, origin, false); }

void SendColoured(Session& s, std::string_view text, Origin origin) {
  // The coloured text stands whole in the buffer until the caller has it: the carrier check
  // between writes nothing there (a dropped carrier ends the session).
  std::string& coloured = SendBuffer();
  coloured.assign(s.State.Editor.PendingColour);
  coloured += text;
  if (origin == Origin::Outside) {
    s.Devices.Console.WriteLeadingOutside(s.State.Editor.PendingColour, text);
  } else {
    s.Devices.Console.Write(coloured);
  }
  CheckCarrier(s);
  if (!s.Values.Run.LocalMode) ToCaller(s, coloured);
  s.State.Editor.PendingColour.clear();
  s.Devices.Sysop->PollHotKeys(s);
}

std::string ReadLine(Session& s, std::string_view prompt) {
  SendText(s, prompt);
  s.State.Editor.InputLine.clear();
  s.State.Editor.LineCount = 0;
  s.State.Editor.InactivityMinutes = "5";
  s.State.Clock.InputDeadline = SessionSeconds(s.Devices) + 5 * 60;
  while (true) {
    if (SessionSeconds(s.Devices) > s.State.Clock.InputDeadline) InactivityExit(s);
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
      if (!s.State.Editor.InputLine.empty()) {
        s.State.Editor.InputLine.pop_back();
        Echo(s, "\b \b");
      }
      continue;
    }
    if (static_cast<unsigned char>(c) < ' ') continue;
    Echo(s, std::string_view(&c, 1));
    if (s.State.Editor.InputLine.size() < 255) s.State.Editor.InputLine += c;
    CheckCarrier(s);
  }
  StackCommands(s.State);
  s.State.Editor.PendingColour.clear();
  return s.State.Editor.InputLine;
}

std::string ReadAnswer(Session& s, std::string_view prompt) { return UpperCase(ReadLine(s, prompt)); }

Key GetKey(Session& s) {
  s.State.Editor.InactivityMinutes = "5";
  s.State.Clock.InputDeadline = SessionSeconds(s.Devices) + 5 * 60;
  CheckCarrier(s);
  s.Devices.Sysop->PollHotKeys(s);
  auto take_local = [&]() -> std::optional<Key> {
    if (s.State.HotKeys.LocalKeys.empty()) return std::nullopt;
    const Key key = s.State.HotKeys.LocalKeys.front();
    s.State.HotKeys.LocalKeys.pop_front();
    return key;
  };
  if (auto key = take_local()) return *key;
  if (s.Values.Run.LocalMode) {
    // The sysop at the board's own keyboard has no time limit.
    while (true) {
      s.Devices.Waiter.WaitForInput(std::floor(s.Devices.Clock.Now()) + 1, nullptr);
      CheckEndRequest(s);
      s.Devices.Sysop->PollHotKeys(s);
      if (auto key = take_local()) {
        CheckCarrier(s);
        return *key;
      }
    }
  }
  while (true) {
    CheckCarrier(s);
    if (SessionSeconds(s.Devices) > s.State.Clock.InputDeadline) InactivityExit(s);
    if (s.Devices.Line) {
      if (auto c = s.Devices.Line->ReadByte()) {
        CheckCarrier(s);
        return Key::Char(*c);
      }
    }
    s.Devices.Sysop->PollHotKeys(s);
    if (auto key = take_local()) {
      CheckCarrier(s);
      return *key;
    }
    AwaitInput(s, true);
  }
}

std::optional<Key> KeyBefore(Session& s, double until) {
  while (true) {
    CheckCarrier(s);
    CheckEndRequest(s);
    s.Devices.Sysop->PollHotKeys(s);
    if (!s.State.HotKeys.LocalKeys.empty()) {
      const Key key = s.State.HotKeys.LocalKeys.front();
      s.State.HotKeys.LocalKeys.pop_front();
      return key;
    }
    if (!s.Values.Run.LocalMode && s.Devices.Line)
      if (auto c = s.Devices.Line->ReadByte()) return Key::Char(*c);
    if (s.Devices.Clock.Now() >= until) return std::nullopt;
    s.Devices.Waiter.WaitForInput(until, s.Values.Run.LocalMode ? nullptr : s.Devices.Line.get());
  }
}

void PressAnyKey(Session& s) {
  s.Devices.Sysop->DrawStatusBar(s);
  SendInColour(s, TextColour::BrightGreen, CursorTo(kWindowFoot, 30) + "<<<Press any Key>>>");
  SendWithEnd(s, "", Origin::Door, true, true);
  GetKey(s);
}

void PressEnterToContinue(Session& s) {
  s.State.Editor.LineCount = 0;
  SendInColour(s, TextColour::BrightWhite, "Press ");
  SendInColour(s, TextColour::BrightGreen, "[ENTER]");
  SendInColour(s, TextColour::BrightWhite, " to continue...");
  ReadLine(s, "");
}

void ClearWithoutStatusLine(Session& s) {
  if (!s.Values.Run.LocalMode) ToCaller(s, "\x1b[40m\x1b[2J\x1b[1H\r");
  static const std::string local = LocalClear() + "\x1b[1;1H";
  ToLocal(s.Devices, local);
}

void ClearScreen(Session& s) {
  s.Devices.Sysop->DrawStatusBar(s);
  if (!s.Values.Run.LocalMode) ToCaller(s, "\x1b[40m\x1b[2J\x1b[1H\r");
  ToLocal(s.Devices, LocalClear());
  s.Devices.Sysop->DrawStatusBar(s);
}

// Written at one go: the main menu alone moves the cursor sixteen times each time it is drawn.
std::string CursorTo(int row, int col) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "\x1b[%dH\x1b[%dC", row, col);
  return std::string(text, static_cast<std::size_t>(length));
}

void WaitSeconds(Session& s, int n) {
  int count = 0;
  do {
    const double noted = SessionSeconds(s.Devices);
    while (SessionSeconds(s.Devices) == noted) {
      s.Devices.Sysop->PollHotKeys(s);
      s.Devices.Waiter.WaitForInput(noted + 1, nullptr);
      CheckEndRequest(s);
    }
    ++count;
  } while (count < n);
}

void SendPicture(Session& s, const std::vector<std::string>& lines) {
  for (const auto& line : lines) SendLine(s, line);
}

// A text wider than the screen starts at its left edge rather than at a column left of it.
int CentredColumn(std::size_t length) { return std::max(0, 40 - static_cast<int>(length / 2)); }

void NoteForSysop(LocalConsole& console, int row, std::string_view text) {
  console.Write("\x1b[" + std::to_string(row) + ";1H" + ColourCode(TextColour::BrightRed));
  console.WriteOutside(text);
}

}  // namespace tardex
