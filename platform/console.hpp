#pragma once
// The sysop's terminal: the door's standard output and standard input. The keyboard is read in
// raw mode (no echo, no signals); the terminal's own settings come back on every exit, a crash
// signal included.
#include <termios.h>

#include <string>

#include "platform/devices.hpp"

namespace tardex {

class TerminalConsole : public LocalConsole {
 public:
  TerminalConsole(int in_fd = 0, int out_fd = 1);
  ~TerminalConsole() override;

  void Write(std::string_view text) override;
  void WriteOutside(std::string_view bytes) override;
  void WriteLeadingOutside(std::string_view door_text, std::string_view outside) override;
  std::optional<Key> ReadKey() override;
  void Suspend() override;
  void Resume() override;
  void Flush() override;

  // The keyboard's descriptor to wait on; -1 once it has reached its end.
  int KeyboardDescriptor() const { return keyboard_ended_ ? -1 : in_fd_; }
  // Puts the terminal back as the door found it (also called from the crash handler's path).
  void Restore();

 private:
  void EnterRawMode();
  void FillPending(int wait_ms);
  void WriteAll(std::string_view bytes);
  void Gather(std::string_view bytes);

  int in_fd_;
  int out_fd_;
  bool utf8_ = false;
  bool raw_ = false;
  bool keyboard_ended_ = false;
  // The keyboard's terminal as the door found it, for every way back to it.
  bool has_found_mode_ = false;
  termios found_mode_{};
  std::string pending_;
  std::string gathered_;  // written, not yet on the screen
};

// More than a screenful of the door's output is never held back: past this many bytes it goes.
constexpr std::size_t kGatheredScreenLimit = 64 * 1024;

// Door text for the sysop's screen: code page 437 shown as UTF-8 when the terminal speaks it,
// escape sequences passed through.
std::string LocalDoorText(std::string_view text, bool utf8);
// Outside bytes for the sysop's screen: control characters other than CR, LF, BS and BEL shown
// as harmless glyphs, never obeyed.
std::string LocalOutsideText(std::string_view bytes, bool utf8);

}  // namespace tardex
