#include "platform/console.hpp"

#include <langinfo.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstring>

#include "platform/clock.hpp"
#include "platform/cp437.hpp"
#include "platform/keyboard.hpp"
#include "platform/signals.hpp"
#include "platform/terminal_modes.hpp"
#include "platform/write_fully.hpp"

namespace tardex {

namespace {

// How long the rest of an escape sequence may take to arrive before ESC counts as a key alone.
constexpr int kEscapeGapMs = 30;

constexpr double kStallSeconds = kConsoleStallMs / 1000.0;
constexpr std::string_view kClear = "\x1b[2J";
// A screen redrawn after a stall starts from a known state: plain colours on black, cleared,
// the cursor home; then the scroll region that was in force when it was last cleared.
constexpr std::string_view kRedrawStart = "\x1b[r\x1b[0m\x1b[40m\x1b[2J\x1b[H";
// What is kept of a screen that has not been cleared for long (a long chat): its latest part.
constexpr std::size_t kRecordLimit = 2 * kGatheredScreenLimit;

// The last scroll region set in `bytes` (ESC [ top ; bottom r), or empty.
std::string_view LastScrollRegion(std::string_view bytes) {
  for (std::size_t r = bytes.rfind('r'); r != std::string_view::npos && r > 0; r = bytes.rfind('r', r - 1)) {
    std::size_t start = r;
    while (start > 0 && ((bytes[start - 1] >= '0' && bytes[start - 1] <= '9') || bytes[start - 1] == ';'))
      --start;
    if (start >= 2 && bytes[start - 1] == '[' && bytes[start - 2] == '\x1b')
      return bytes.substr(start - 2, r - start + 3);
  }
  return {};
}

std::string StallNote() {
  return "the sysop's screen took no output for " + std::to_string(kConsoleStallMs / 1000) +
         " seconds: the door's output to it is dropped until it takes some again";
}

}  // namespace

std::string LocalDoorText(std::string_view text, bool utf8) {
  return utf8 ? Cp437TextToUtf8(text) : std::string(text);
}

std::string LocalOutsideText(std::string_view bytes, bool utf8) {
  if (!utf8) {
    // Without UTF-8 the upper half goes out raw, except the range some terminals obey: each byte
    // stands for one, so a table made once says which.
    static constexpr auto kShown = [] {
      std::array<char, 256> shown{};
      for (int c = 0; c < 256; ++c) {
        const bool harmless_control = c == '\r' || c == '\n' || c == '\b' || c == '\a';
        const bool obeyed = c < 0x20 || c == 0x7f || (c >= 0x80 && c < 0xa0);
        shown[c] = obeyed && !harmless_control ? '?' : static_cast<char>(c);
      }
      return shown;
    }();
    std::string out(bytes.size(), '\0');
    char* to = out.data();
    for (const char ch : bytes) *to++ = kShown[static_cast<unsigned char>(ch)];
    return out;
  }
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    const bool harmless_control = c == '\r' || c == '\n' || c == '\b' || c == '\a';
    if ((c >= 0x20 && c < 0x7f) || harmless_control) {
      out += ch;
    } else {
      out += Cp437ToUtf8(std::string_view(&ch, 1));
    }
  }
  return out;
}

TerminalConsole::TerminalConsole(int in_fd, int out_fd) : in_fd_(in_fd), out_fd_(out_fd) {
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  // A terminal, pipe or socket gets a non-blocking file of the door's own; a plain file (output
  // the board keeps in a log) is written as it is, at the place the board left it.
  struct stat st;
  screen_fd_ = out_fd_;
  gone_ = out_fd_ < 0;  // a door without a local screen: nothing is shown, and nothing is missed
  if (::fstat(out_fd_, &st) == 0 && !S_ISREG(st.st_mode)) {
    std::string error;
    screen_ = Channel::Attach(out_fd_, true, error);
    if (screen_.Descriptor() >= 0) screen_fd_ = screen_.Descriptor();
  }
  if (::isatty(in_fd_) && ::tcgetattr(in_fd_, &found_mode_) == 0) {
    has_found_mode_ = true;
    SaveTerminalMode(in_fd_);
    SetScreenToReset(screen_fd_);
    RestoreTerminalsOnCrash();
    RestoreTerminalsOn({SIGTERM, SIGHUP});
  }
  std::signal(SIGPIPE, SIG_IGN);  // a closed line shows as a failed write, not a dead door
  EnterRawMode();
}

// The crash path's reset goes to the board's descriptor again, which outlives the door's own.
TerminalConsole::~TerminalConsole() {
  Restore();
  if (has_found_mode_) SetScreenToReset(out_fd_);
}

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
  LastWords(raw_ ? "\x1b[r\x1b[0m\x1b[?25h\x1b[25;1H\r\n" : "");
  if (raw_ && has_found_mode_) ::tcsetattr(in_fd_, TCSANOW, &found_mode_);
  raw_ = false;
}

// The sysop's shell has the screen now; what the door shows after it starts from a clear.
void TerminalConsole::Suspend() {
  Flush();
  LastWords("\x1b[r\x1b[0m\x1b[?25h");
  since_clear_.clear();
  region_.clear();
  region_at_clear_.clear();
  if (raw_ && has_found_mode_) ::tcsetattr(in_fd_, TCSANOW, &found_mode_);
  raw_ = false;
}

void TerminalConsole::Resume() {
  EnterRawMode();
  pending_.clear();
}

PendingOutput::Step TerminalConsole::WriteSome(const char* bytes, std::size_t size, std::size_t& put) {
  put = 0;
  if (screen_.Descriptor() >= 0) {
    switch (screen_.Write(bytes, size, put)) {
      case Channel::Result::Done:
        return put > 0 ? PendingOutput::Step::Took : PendingOutput::Step::Full;
      case Channel::Result::Again:
        return PendingOutput::Step::Full;
      case Channel::Result::Gone:
        return PendingOutput::Step::Gone;
    }
  }
  while (true) {
    const ssize_t n = ::write(screen_fd_, bytes, size);
    if (n > 0) {
      put = static_cast<std::size_t>(n);
      return PendingOutput::Step::Took;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return PendingOutput::Step::Full;
    return PendingOutput::Step::Gone;
  }
}

void TerminalConsole::Stalled(const std::string& what) {
  unsent_ = PendingOutput();
  if (noted_ || !on_stall_) return;
  noted_ = true;
  on_stall_(what);
}

int TerminalConsole::ScreenDescriptorToWatch() const {
  return !gone_ && (stalled_ || unsent_.Size() > 0) ? screen_fd_ : -1;
}

int TerminalConsole::MsUntilStall() const {
  if (gone_ || stalled_ || unsent_.Size() == 0) return -1;
  const double left = kStallSeconds - (MonotonicSeconds() - last_progress_);
  return left <= 0 ? 0 : static_cast<int>(left * 1000) + 1;
}

void TerminalConsole::SendUnsent() {
  if (gone_) return;
  const PendingOutput::WriteSome write = [this](const char* b, std::size_t n, std::size_t& put) {
    return WriteSome(b, n, put);
  };
  if (stalled_) {
    pollfd p{screen_fd_, POLLOUT, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
      gone_ = true;  // nobody will read it again: it is not watched any more
      return;
    }
    if (!(p.revents & POLLOUT)) return;
    // Room again: the screen is drawn anew, since what it missed is gone.
    stalled_ = false;
    unsent_.Add(kRedrawStart);
    unsent_.Add(region_at_clear_);
    unsent_.Add(since_clear_);
    last_progress_ = MonotonicSeconds();
  }
  const std::size_t before = unsent_.Size();
  if (before == 0) return;
  if (!unsent_.Push(screen_fd_, 0, write)) {
    gone_ = true;
    Stalled("the sysop's screen has gone: the door's output to it is dropped");
    return;
  }
  const double now = MonotonicSeconds();
  if (unsent_.Size() < before || unsent_.Size() == 0) {
    last_progress_ = now;
  } else if (now - last_progress_ >= kStallSeconds) {
    stalled_ = true;
    Stalled(StallNote());
  }
}

void TerminalConsole::LastWords(std::string_view bytes) {
  if (gone_) return;
  SendUnsent();
  if (stalled_) return;  // a screen that takes nothing is not waited for again
  if (unsent_.Size() == 0) last_progress_ = MonotonicSeconds();
  unsent_.Add(bytes);
  const PendingOutput::WriteSome write = [this](const char* b, std::size_t n, std::size_t& put) {
    return WriteSome(b, n, put);
  };
  const double left = kStallSeconds - (MonotonicSeconds() - last_progress_);
  if (left > 0 && !unsent_.PushLastWords(screen_fd_, left, left, write)) gone_ = true;
  if (!gone_ && unsent_.Size() > 0) {
    stalled_ = true;
    Stalled(StallNote());
  }
  unsent_ = PendingOutput();
}

// The screen's picture starts again at every clear; a screen never cleared keeps its latest part.
void TerminalConsole::Record(std::string_view bytes) {
  const std::size_t clear = bytes.rfind(kClear);
  if (clear != std::string_view::npos) {
    if (const auto region = LastScrollRegion(bytes.substr(0, clear)); !region.empty()) region_ = region;
    region_at_clear_ = region_;
    since_clear_.assign(bytes.substr(clear));
  } else {
    since_clear_ += bytes;
  }
  if (const auto region = LastScrollRegion(bytes.substr(clear == std::string_view::npos ? 0 : clear));
      !region.empty())
    region_ = region;
  if (since_clear_.size() > kRecordLimit) {
    // Cut at a line's start, so that no escape sequence is cut in half.
    std::size_t cut = since_clear_.find('\n', since_clear_.size() - kRecordLimit);
    cut = cut == std::string::npos ? since_clear_.size() - kRecordLimit : cut + 1;
    since_clear_.erase(0, cut);
  }
}

void TerminalConsole::Gather(std::string_view bytes) {
  gathered_ += bytes;
  if (gathered_.size() >= kGatheredScreenLimit) Flush();
}

void TerminalConsole::Flush() {
  if (gone_) {  // nothing more is shown, and nothing is kept for a redraw
    gathered_.clear();
    return;
  }
  if (!gathered_.empty()) {
    Record(gathered_);
    if (!stalled_) {
      if (unsent_.Size() == 0) last_progress_ = MonotonicSeconds();
      unsent_.Add(gathered_);
    }
    gathered_.clear();
  }
  SendUnsent();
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
