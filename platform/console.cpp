#include "platform/console.hpp"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "platform/cp437.hpp"
#include "platform/keyboard.hpp"
#include "platform/signals.hpp"
#include "platform/terminal_modes.hpp"
#include "platform/write_fully.hpp"

namespace tardex {

namespace {

// How long the rest of an escape sequence may take to arrive before ESC counts as a key alone.
constexpr int kEscapeGapMs = 30;

}  // namespace

std::string LocalDoorText(std::string_view text, bool utf8) {
  return utf8 ? Cp437TextToUtf8(text) : std::string(text);
}

std::string LocalOutsideText(std::string_view bytes, bool utf8) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    const bool harmless_control = c == '\r' || c == '\n' || c == '\b' || c == '\a';
    if ((c >= 0x20 && c < 0x7f) || harmless_control) {
      out += ch;
    } else if (utf8) {
      out += Cp437ToUtf8(std::string_view(&ch, 1));
    } else {
      // Without UTF-8 the upper half goes out raw, except the range some terminals obey.
      out += (c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0)) ? '?' : ch;
    }
  }
  return out;
}

TerminalConsole::TerminalConsole(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (::isatty(in_fd_) && ::tcgetattr(in_fd_, &found_mode_) == 0) {
    has_found_mode_ = true;
    SaveTerminalMode(in_fd_);
    SetScreenToReset(out_fd_);
    RestoreTerminalsOnCrash();
    RestoreTerminalsOn({SIGTERM, SIGHUP});
  }
  std::signal(SIGPIPE, SIG_IGN);  // a closed line shows as a failed write, not a dead door
  EnterRawMode();
}

TerminalConsole::~TerminalConsole() { Restore(); }

void TerminalConsole::EnterRawMode() {
  if (!has_found_mode_) return;
  termios raw = found_mode_;
  raw.c_iflag &= ~static_cast<tcflag_t>(BRKINT | ICRNL | INLCR | IGNCR | ISTRIP | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw_ = ::tcsetattr(in_fd_, TCSANOW, &raw) == 0;
}

void TerminalConsole::Restore() {
  Flush();
  if (!raw_) return;
  WriteAll("\x1b[r\x1b[0m\x1b[?25h\x1b[25;1H\r\n");
  if (has_found_mode_) ::tcsetattr(in_fd_, TCSANOW, &found_mode_);
  raw_ = false;
}

void TerminalConsole::Suspend() {
  Flush();
  WriteAll("\x1b[r\x1b[0m\x1b[?25h");
  if (raw_ && has_found_mode_) ::tcsetattr(in_fd_, TCSANOW, &found_mode_);
  raw_ = false;
}

void TerminalConsole::Resume() {
  EnterRawMode();
  pending_.clear();
}

// The sysop's screen is gone or stuck when this fails; the session goes on for the caller.
void TerminalConsole::WriteAll(std::string_view bytes) { WriteFully(out_fd_, bytes, kConsoleStallMs); }

void TerminalConsole::Gather(std::string_view bytes) {
  gathered_ += bytes;
  if (gathered_.size() >= kGatheredScreenLimit) Flush();
}

void TerminalConsole::Flush() {
  if (gathered_.empty()) return;
  WriteAll(gathered_);
  gathered_.clear();
}

void TerminalConsole::Write(std::string_view text) { Gather(LocalDoorText(text, utf8_)); }

void TerminalConsole::WriteOutside(std::string_view bytes) { Gather(LocalOutsideText(bytes, utf8_)); }

void TerminalConsole::WriteLeadingOutside(std::string_view door_text, std::string_view outside) {
  Gather(LocalDoorText(door_text, utf8_) + LocalOutsideText(outside, utf8_));
}

void TerminalConsole::FillPending(int wait_ms) {
  if (keyboard_ended_) return;
  if (wait_ms > 0) Flush();  // the screen is complete before the door waits for a key's rest
  pollfd p{in_fd_, POLLIN, 0};
  if (::poll(&p, 1, wait_ms) <= 0) return;
  if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) return;
  char buf[256];
  const ssize_t n = ::read(in_fd_, buf, sizeof buf);
  if (n > 0) {
    pending_.append(buf, static_cast<std::size_t>(n));
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    keyboard_ended_ = true;  // no keyboard any more: stop waiting on it
  }
}

std::optional<Key> TerminalConsole::ReadKey() {
  if (pending_.empty()) FillPending(0);
  if (auto key = DecodeKey(pending_, !keyboard_ended_)) return key;
  if (pending_.empty()) return std::nullopt;
  // Part of an escape sequence: its rest follows at once or not at all.
  FillPending(kEscapeGapMs);
  if (auto key = DecodeKey(pending_, !keyboard_ended_)) return key;
  return DecodeKey(pending_, false);
}

}  // namespace tardex
