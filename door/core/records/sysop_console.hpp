#pragma once
// The sysop's side of the console as the spine sees it: hot keys polled at every write and wait,
// and the status line. Until the door attaches it, keys are only kept for the input routines.
namespace tardex {

struct Session;

class SysopConsole {
 public:
  virtual ~SysopConsole() = default;
  // Takes the hot keys from the keyboard and runs their actions; other keys go to Session::keys.
  virtual void PollHotKeys(Session& s) = 0;
  // The two rows at the foot of the sysop's screen.
  virtual void DrawStatusBar(Session& s) = 0;
};

// No sysop's side attached: every key is an ordinary key and nothing is drawn.
class KeysOnlyConsole : public SysopConsole {
 public:
  void PollHotKeys(Session& s) override;
  void DrawStatusBar(Session&) override {}
};

}  // namespace tardex
