#include "platform/program_relay.hpp"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.hpp"

namespace tardex {

namespace {

// One read's worth, each way: big enough for a transfer at full speed, small enough that the
// caller's side never holds much the program has not seen.
constexpr std::size_t kReadSize = 65536;

}  // namespace

std::unique_ptr<ProgramRelay> ProgramRelay::Open(ConnectionLine& line, std::string& error) {
  int master = -1, slave = -1;
  termios raw{};
  ::cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (::openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
    error = std::string("no pseudo-terminal for the transfer: ") + std::strerror(errno);
    return nullptr;
  }
  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
    error = std::string("no pipe for the transfer: ") + std::strerror(errno);
    ::close(master);
    ::close(slave);
    return nullptr;
  }
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::fcntl(pipe_ends[0], F_SETFL, ::fcntl(pipe_ends[0], F_GETFL) | O_NONBLOCK);
  return std::unique_ptr<ProgramRelay>(new ProgramRelay(line, master, slave, pipe_ends[0], pipe_ends[1]));
}

ProgramRelay::ProgramRelay(ConnectionLine& line, int master, int slave, int pipe_out, int pipe_in)
    : line_(line),
      codec_(line.Codec()),
      master_(master),
      slave_(slave),
      pipe_out_(pipe_out),
      pipe_in_(pipe_in) {
  if (codec_) codec_->SetTextMode(false);
  // What the caller typed before the program started is the program's to read, as on a modem.
  to_program_ = line_.TakeUnread();
  last_traffic_ = MonotonicSeconds();
}

ProgramRelay::~ProgramRelay() {
  if (codec_) codec_->SetTextMode(true);
  for (int fd : {slave_, pipe_in_, pipe_out_, master_})
    if (fd >= 0) ::close(fd);
}

int ProgramRelay::TakeProgramInput() {
  const int fd = slave_;
  slave_ = -1;
  return fd;
}

// Once the program has its copy, the end of its output shows as the pipe's end.
void ProgramRelay::ProgramStarted() {
  if (pipe_in_ >= 0) ::close(pipe_in_);
  pipe_in_ = -1;
}

bool ProgramRelay::Carry() { return Pump() != State::CallerGone; }

void ProgramRelay::AddWaits(std::vector<pollfd>& fds) const {
  if (state_ != State::Running) return;
  const bool program_has_bytes = to_caller_done_ < to_caller_.size();
  const bool caller_has_bytes = to_program_done_ < to_program_.size();
  // Each side is read only once what it sent last has gone across.
  const int in = line_.In().Descriptor(), out = line_.Out().Descriptor();
  short line_events = caller_has_bytes ? 0 : POLLIN;
  if (program_has_bytes && out == in) line_events |= POLLOUT;
  fds.push_back(pollfd{in, line_events, 0});
  if (program_has_bytes && out != in) fds.push_back(pollfd{out, POLLOUT, 0});
  if (caller_has_bytes) fds.push_back(pollfd{master_, POLLOUT, 0});
  if (!program_has_bytes) fds.push_back(pollfd{pipe_out_, POLLIN, 0});
}

bool ProgramRelay::FromCaller() {
  if (to_program_done_ < to_program_.size()) return false;
  char raw[kReadSize];
  std::size_t got = 0;
  const Channel::Result r = line_.In().Read(raw, sizeof raw, got);
  if (r == Channel::Result::Gone) {
    state_ = State::CallerGone;
    return false;
  }
  if (got == 0) return false;
  to_program_.clear();
  to_program_done_ = 0;
  if (!codec_) {
    to_program_.assign(raw, got);
    return true;
  }
  // Answers to the caller's requests join what goes to the caller, after whole pieces only.
  std::string answers;
  codec_->Decode(std::string_view(raw, got), to_program_, answers);
  if (!answers.empty()) {
    to_caller_.erase(0, to_caller_done_);
    to_caller_done_ = 0;
    to_caller_ += answers;
  }
  return true;
}

// A full terminal whose other end no one holds: the program closed it and runs on.
bool ProgramRelay::NoOneReadsTheTerminal() const {
  pollfd p{master_, POLLOUT, 0};
  return ::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

bool ProgramRelay::ToProgram() {
  if (to_program_done_ >= to_program_.size()) return false;
  const ssize_t n =
      ::write(master_, to_program_.data() + to_program_done_, to_program_.size() - to_program_done_);
  if (n < 0 && errno == EAGAIN && NoOneReadsTheTerminal()) {
    // What the caller typed has no reader, and a wait for room on the terminal would wake at
    // once, again and again: it is let go.
    to_program_done_ = to_program_.size();
    return false;
  }
  if (n <= 0) return false;
  to_program_done_ += static_cast<std::size_t>(n);
  return true;
}

bool ProgramRelay::FromProgram() {
  if (to_caller_done_ < to_caller_.size()) return false;
  char raw[kReadSize];
  const ssize_t n = ::read(pipe_out_, raw, sizeof raw);
  if (n == 0) {
    state_ = State::ProgramDone;  // nobody holds the program's output any more
    return false;
  }
  if (n < 0) return false;
  to_caller_done_ = 0;
  if (codec_)
    to_caller_ = TelnetCodec::Encode(std::string_view(raw, static_cast<std::size_t>(n)));
  else
    to_caller_.assign(raw, static_cast<std::size_t>(n));
  return true;
}

bool ProgramRelay::ToCaller() {
  if (to_caller_done_ >= to_caller_.size()) return false;
  std::size_t put = 0;
  const Channel::Result r =
      line_.Out().Write(to_caller_.data() + to_caller_done_, to_caller_.size() - to_caller_done_, put);
  if (r == Channel::Result::Gone) {
    state_ = State::CallerGone;
    return false;
  }
  to_caller_done_ += put;
  return put > 0;
}

ProgramRelay::State ProgramRelay::Pump() {
  // A few rounds at most, so that the door still looks at its keyboard and clock in between.
  for (int round = 0; round < 8 && state_ == State::Running; ++round) {
    bool moved = FromCaller();
    moved |= ToProgram();
    moved |= FromProgram();
    moved |= ToCaller();
    if (!moved) break;
    last_traffic_ = MonotonicSeconds();
  }
  if (state_ == State::CallerGone) line_.MarkHungUp();
  return state_;
}

void ProgramRelay::Drain() {
  ProgramStarted();
  const double give_up = MonotonicSeconds() + 2;
  while (state_ == State::Running && MonotonicSeconds() < give_up) {
    const bool pending = to_caller_done_ < to_caller_.size();
    if (!pending && !FromProgram()) break;  // the program's terminal is empty
    if (!ToCaller()) {
      pollfd p{line_.Out().Descriptor(), POLLOUT, 0};
      ::poll(&p, 1, 100);
    }
  }
  if (state_ == State::CallerGone) line_.MarkHungUp();
}

}  // namespace tardex
