#include "door/sysop/hot_keys.hpp"

#include <memory>

#include "door/core/spine/colours.hpp"
#include "door/core/spine/exits.hpp"
#include "door/core/records/session.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/core/spine/watchdogs.hpp"
#include "door/sysop/callers_clock.hpp"
#include "door/sysop/status_bar.hpp"

namespace tardex {

namespace {

// While an action runs its own key is not taken again; the other hot keys stay armed.
void RunOnce(bool& busy, Session& s, void (*action)(Session&)) {
  if (busy) return;
  busy = true;
  try {
    action(s);
  } catch (...) {
    busy = false;
    throw;
  }
  busy = false;
}

class SysopDesk : public SysopConsole {
 public:
  void PollHotKeys(Session& s) override { tardex::PollHotKeys(s); }
  void DrawStatusBar(Session& s) override { tardex::DrawStatusBar(s); }
};

}  // namespace

void AttachSysopConsole(SessionDevices& devices) { devices.Sysop = std::make_unique<SysopDesk>(); }

void InstallHotKeys(HotKeyBook& keys) {
  keys.LocalKeys.clear();
  keys.On = true;
}

void PollHotKeys(Session& s) {
  while (auto key = s.Devices.Console.ReadKey()) {
    // Until the keys are armed they are keys like any other.
    if (!s.State.HotKeys.On) {
      s.State.HotKeys.LocalKeys.push_back(*key);
      continue;
    }
    switch (key->Which) {
      case Key::Kind::F2:
        RunOnce(s.State.HotKeys.Busy.UserView, s, ShowUserRecord);
        break;
      case Key::Kind::F7:
        if (!s.Values.Run.LocalMode) RunOnce(s.State.HotKeys.Busy.Chat, s, SysopChat);
        break;
      case Key::Kind::F10:
        if (!s.State.HotKeys.Busy.Return) ReturnCallerToBbs(s);
        break;
      case Key::Kind::CursorUp:
        AdjustCallerTime(s, +300);
        break;
      case Key::Kind::CursorDown:
        AdjustCallerTime(s, -300);
        break;
      case Key::Kind::AltD:
        RunOnce(s.State.HotKeys.Busy.Shell, s, DropToDos);
        break;
      default:
        s.State.HotKeys.LocalKeys.push_back(*key);
        break;
    }
  }
}

void ReturnCallerToBbs(Session& s) {
  s.State.HotKeys.Busy.Return = true;  // F10 pressed again meanwhile would start the texts over
  SendLine(s, "");
  SendLine(s, "");
  SendInColour(s, TextColour::BrightRed, "Sysop has requested that you return to ");
  SendLine(s, "");
  SendOutsideInColour(s, TextColour::Yellow, s.Values.Settings.BbsName);
  SendLine(s, "");
  SendLine(s, "");
  s.State.Editor.LineCount = 1;
  SendLine(s, "");
  SendInColour(s, TextColour::BrightWhite,
               "\xae Closing the WILDCAT! Door and Returning to BBS -- Please Wait \xaf");
  SendLine(s, "");
  FinishSession(s.Devices);
}

void AdjustCallerTime(Session& s, double seconds) {
  // Inside a chat the deadline is first brought up to date, so the field shows the five minutes.
  KeepCallersClockStill(s);
  s.State.Clock.SessionDeadline += seconds;
  ShowTimeLeft(s);
}

}  // namespace tardex
