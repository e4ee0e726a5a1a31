#pragma once
// What the spine asks of the sysop's console. The door's primitives poll the hot keys at every
// write and every turn of a wait, and redraw the status line where the screens call for it; the
// sysop's side fills this in at the start of the door. Until it does, keys are only kept for the
// input routines and there is no status line to draw.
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
