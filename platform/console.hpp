#pragma once
// The sysop's terminal: the door's standard output and standard input. The keyboard is read in
// raw mode (no echo, no signals); the terminal's own settings come back on every exit, a crash
// signal included.
//
// The screen never holds the caller up: it is written without waiting, through a file of the
// door's own, and what it has not taken waits in order for the next flush or wait. A screen that
// takes nothing for kConsoleStallMs (a console window gone, a board that does not read the
// door's output) loses the door's output from then on, and is drawn again in full once it takes
// bytes again.
#include <termios.h>

#include <functional>
#include <string>

#include "platform/channel.hpp"
#include "platform/devices.hpp"
#include "platform/pending_output.hpp"

namespace tardex {

class TerminalConsole : public LocalConsole {
 public:
  TerminalConsole(int in_fd = 0, int out_fd = 1);
  ~TerminalConsole() override;

  void Write(std::string_view text) override;
  void WriteOutside(std::string_view bytes) override;
  void WriteProgramOutput(std::string_view bytes) override { Gather(bytes); }
  void WriteLeadingOutside(std::string_view door_text, std::string_view outside) override;
  std::optional<Key> ReadKey() override;
  void Suspend() override;
  void Resume() override;
  void Flush() override;

  // The keyboard's descriptor to wait on; -1 once it has reached its end.
  int KeyboardDescriptor() const { return keyboard_ended_ ? -1 : in_fd_; }
  // The screen's descriptor to wait on for room, while it has output waiting or a redraw owed;
  // -1 otherwise.
  int ScreenDescriptorToWatch() const;
  // Hands the screen what it takes now of the output waiting; a screen that has room again after
  // a stall is drawn again.
  void SendUnsent();
  // Milliseconds until output waiting now counts as a stall, so that a wait ends in time to see
  // it; -1 when nothing waits.
  int MsUntilStall() const;
  // Called once, the first time the screen stalls or goes, with what happened: the door logs it.
  void OnStall(std::function<void(const std::string&)> note) { on_stall_ = std::move(note); }
  // Puts the terminal back as the door found it (also called from the crash handler's path).
  void Restore();

 private:
  void EnterRawMode();
  void FillPending(int wait_ms);
  void Gather(std::string_view bytes);
  void Record(std::string_view bytes);
  void Stalled(const std::string& what);
  // The terminal's own sequences before it is handed on: they go, and what waits before them,
  // while the screen keeps taking bytes, never longer than a stall.
  void LastWords(std::string_view bytes);
  PendingOutput::Step WriteSome(const char* bytes, std::size_t size, std::size_t& put);

  int in_fd_;
  int out_fd_;
  Channel screen_;      // the door's own non-blocking file on the screen, when it could have one
  int screen_fd_ = -1;  // what is written: screen_'s, else out_fd_ (a plain file never waits)
  PendingOutput unsent_;
  double last_progress_ = 0;  // when the screen last took a byte, or had nothing waiting
  bool stalled_ = false;      // output is dropped until the screen has room again
  bool gone_ = false;         // the screen is closed: nothing more is written
  bool noted_ = false;
  std::function<void(const std::string&)> on_stall_;
  // What the screen shows, as the bytes since it was last cleared: sent again to draw it anew.
  std::string since_clear_;
  std::string region_;           // the scroll region last set
  std::string region_at_clear_;  // the one in force at that clear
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
