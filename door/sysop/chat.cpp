#include <cmath>
#include <string>

#include "door/core/spine/colours.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/core/spine/watchdogs.hpp"
#include "door/sysop/callers_clock.hpp"
#include "door/sysop/hot_keys.hpp"

namespace tardex {

namespace {

// The same erase that ReadLine sends.
constexpr std::string_view kEraseSequence = "\b \b";

void OpenChat(Session& s) {
  SendLine(s, "");
  SendLine(s, "");
  ClearWithoutStatusLine(s);
  SendLine(s, CursorTo(8, 1));
  SendInColour(s, TextColour::BrightGreen, CursorTo(1, 1) + "Sysop CHAT active...");
  SendLine(s, "");
  // For the sysop's eyes only.
  ToLocal(s.Devices, "\x1b[2;1H\x1b[1;37;40mSysop, press ESC to exit.\r\n");
  SendLine(s, CursorTo(8, 1));
  SendLine(s, "");
  CheckCarrier(s);
}

// A caller pouring bytes in without pause still lets the sysop's keys through between turns.
constexpr int kMostBytesInATurn = 4096;

// What the caller has typed since the last turn, echoed back to the caller with every character
// in bright white, and shown to the sysop without letting it drive the terminal. One write to
// each side however much arrived. False when nothing had come.
bool EchoCallersBytes(Session& s) {
  const std::string white = ColourCode(TextColour::BrightWhite);
  std::string to_caller, to_sysop;
  bool heard = false, any_character = false;
  for (int n = 0; n < kMostBytesInATurn; ++n) {
    const auto byte = s.Devices.Line->ReadByte();
    if (!byte) break;
    heard = true;
    const char c = *byte;
    if (c == '\b') {
      to_caller += kEraseSequence;
      to_sysop += kEraseSequence;
      continue;
    }
    any_character = true;
    to_caller += white;
    to_caller += c;
    to_sysop += c;
    if (c == '\r') {
      to_caller += '\n';
      to_sysop += '\n';
    }
  }
  if (!heard) return false;
  s.Devices.Console.WriteLeadingOutside(any_character ? white : std::string(), to_sysop);
  ToCaller(s, to_caller);
  return true;
}

// A key of the sysop's goes to both screens in yellow. Keys that are no single character are
// not passed on: the caller's terminal could make nothing of them.
void SendSysopKey(Session& s, const Key& key) {
  if (key.Which != Key::Kind::Char) return;
  if (key.Typed == '\b') {
    ToLocal(s.Devices, kEraseSequence);
    ToCaller(s, kEraseSequence);
    return;
  }
  const std::string yellow = ColourCode(TextColour::Yellow);
  std::string typed(1, key.Typed);
  if (key.Typed == '\r') typed += '\n';
  s.Devices.Console.WriteLeadingOutside(yellow, typed);
  ToCaller(s, yellow + typed);
}

// Turns until the sysop presses ESC. The caller's bytes are drained before the sysop's one key
// of the turn, so neither side starves the other; with nothing from either, the turn sleeps.
void Converse(Session& s) {
  while (true) {
    const bool heard = EchoCallersBytes(s);
    CheckCarrier(s);
    KeepCallersClockStill(s);
    PollHotKeys(s);
    if (s.State.HotKeys.LocalKeys.empty()) {
      if (!heard) s.Devices.Waiter.WaitForInput(std::floor(s.Devices.Clock.Now()) + 1, s.Devices.Line.get());
      continue;
    }
    const Key key = s.State.HotKeys.LocalKeys.front();
    s.State.HotKeys.LocalKeys.pop_front();
    if (key == Key::Char('\x1b')) return;
    SendSysopKey(s, key);
  }
}

void CloseChat(Session& s) {
  SendLine(s, "");
  s.State.Editor.InputLine.clear();  // a line half typed before the chat is not taken as an answer
  SendInColour(s, TextColour::BrightGreen, "Sysop CHAT Deactivated.  Press <ENTER> to continue...");
  GetKey(s);
  ClearScreen(s);
  SendLine(s, "");
}

}  // namespace

// The caller's clock stands still while the sysop chats.
void SysopChat(Session& s) {
  const bool held_here = HoldCallersClock(s);
  OpenChat(s);
  Converse(s);
  ReleaseCallersClock(s, held_here);
  CloseChat(s);
}

}  // namespace tardex
