#include "platform/terminal_modes.hpp"

#include <termios.h>
#include <unistd.h>

#include <csignal>

#include "platform/signals.hpp"

namespace tardex {

namespace {

struct Saved {
  volatile std::sig_atomic_t InUse = 0;
  int Fd = -1;
  termios Settings{};
};
// The console and the caller's line: two are enough, with room to spare.
Saved g_saved[4];
volatile std::sig_atomic_t g_screen = -1;

void RestoreOnSignal(int sig) {
  EndRunningGroupFromHandler();  // no program of the door's outlives it, holding the line
  RestoreAllTerminalModes();
  if (g_screen >= 0) {
    static const char reset[] = "\x1b[r\x1b[0m\x1b[?25h\r\n";
    [[maybe_unused]] auto n = ::write(g_screen, reset, sizeof reset - 1);
  }
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

}  // namespace

bool SaveTerminalMode(int fd) {
  termios now;
  if (::tcgetattr(fd, &now) != 0) return false;
  for (Saved& s : g_saved)
    if (s.InUse && s.Fd == fd) return true;  // the first settings are the ones to go back to
  for (Saved& s : g_saved)
    if (!s.InUse) {
      s.Fd = fd;
      s.Settings = now;
      s.InUse = 1;
      return true;
    }
  return false;
}

void RestoreTerminalMode(int fd) {
  for (Saved& s : g_saved)
    if (s.InUse && s.Fd == fd) {
      ::tcsetattr(fd, TCSANOW, &s.Settings);
      s.InUse = 0;
    }
}

void RestoreAllTerminalModes() {
  for (Saved& s : g_saved)
    if (s.InUse) ::tcsetattr(s.Fd, TCSANOW, &s.Settings);
}

void SetScreenToReset(int fd) { g_screen = fd; }

void RestoreTerminalsOn(std::initializer_list<int> signals) {
  for (int sig : signals) std::signal(sig, RestoreOnSignal);
}

void RestoreTerminalsOnCrash() {
  RestoreTerminalsOn({SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT, SIGINT});
}

}  // namespace tardex
