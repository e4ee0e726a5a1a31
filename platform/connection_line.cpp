#include "platform/connection_line.hpp"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/clock.hpp"
#include "platform/line_hand_off.hpp"
#include "platform/program_relay.hpp"
#include "platform/same_file.hpp"
#include "platform/terminal_modes.hpp"

namespace tardex {

namespace {

// A terminal between the board and the door passes every byte as it is: no echo, no signals,
// no line editing, 8 bits; IEXTEN would eat 0x0F and 0x16 of a transfer.
bool MakeRaw(int fd) {
  if (!SaveTerminalMode(fd)) return false;
  RestoreTerminalsOnCrash();
  termios t;
  if (::tcgetattr(fd, &t) != 0) return false;
  ::cfmakeraw(&t);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  return ::tcsetattr(fd, TCSANOW, &t) == 0;
}

// Nagle's algorithm is TCP's: a socket pair or a Unix socket from inetd has none to turn off.
bool IsTcp(int fd) {
  sockaddr_storage own;
  socklen_t length = sizeof own;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&own), &length) != 0) return false;
  int type = 0;
  socklen_t type_length = sizeof type;
  return (own.ss_family == AF_INET || own.ss_family == AF_INET6) &&
         ::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &type_length) == 0 && type == SOCK_STREAM;
}

// One attempt at one address, waiting for the answer until `give_up`; the connected descriptor,
// or -1 with `why` saying what went wrong.
int ConnectOnce(const addrinfo& address, double give_up, std::string& why) {
  const int fd =
      ::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address.ai_protocol);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  int failure = 0;
  if (::connect(fd, address.ai_addr, address.ai_addrlen) != 0) failure = errno;
  while (failure == EINPROGRESS || failure == EINTR) {
    const double left = give_up - MonotonicSeconds();
    if (left <= 0) {
      failure = ETIMEDOUT;
      break;
    }
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, static_cast<int>(left * 1000) + 1) <= 0) continue;
    socklen_t length = sizeof failure;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) != 0) failure = errno;
  }
  if (failure == 0) return fd;
  why = std::strerror(failure);
  ::close(fd);
  return -1;
}

}  // namespace

// A screen leaves as soon as it is written: with Nagle's algorithm on, a write that follows a
// small one sits in the socket until the caller's delayed acknowledgement comes, some 40 ms
// on loopback and 200 ms on some callers' systems. Returns the board's setting to put back.
int SendAtOnceOnTcp(int fd) {
  if (!IsTcp(fd)) return -1;
  int before = 0;
  socklen_t length = sizeof before;
  if (::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &before, &length) != 0) return -1;
  const int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return before ? 1 : 0;
}

std::unique_ptr<ConnectionLine> ConnectionLine::OpenSocket(int fd, bool telnet, std::string& error) {
  int type = 0;
  socklen_t length = sizeof type;
  if (::getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &length) != 0) {
    error = "descriptor " + std::to_string(fd) + " is no socket: " + std::strerror(errno);
    return nullptr;
  }
  sockaddr_storage peer;
  socklen_t peer_length = sizeof peer;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_length) != 0) {
    error = "socket " + std::to_string(fd) + " has no caller: " + std::strerror(errno);
    return nullptr;
  }
  Channel in = Channel::Attach(fd, false, error);
  if (in.Descriptor() < 0) return nullptr;
  Channel out = Channel::Attach(fd, true, error);
  const int nodelay = SendAtOnceOnTcp(fd);
  std::unique_ptr<ConnectionLine> line(new ConnectionLine(std::move(in), std::move(out), telnet, true));
  line->socket_shared_ = true;
  line->board_nodelay_ = {{fd, nodelay}};
  return line;
}

std::unique_ptr<ConnectionLine> ConnectionLine::Connect(const std::string& host, const std::string& port,
                                                        bool telnet, double seconds, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int failure = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); failure != 0) {
    error = "no address for " + host + ": " + ::gai_strerror(failure);
    return nullptr;
  }
  const double give_up = MonotonicSeconds() + seconds;
  int fd = -1;
  std::string why;
  for (const addrinfo* a = found; a && fd < 0; a = a->ai_next) fd = ConnectOnce(*a, give_up, why);
  ::freeaddrinfo(found);
  if (fd < 0) {
    error = "nothing answers at " + host + " port " + port + ": " + why;
    return nullptr;
  }
  SendAtOnceOnTcp(fd);
  Channel in = Channel::Attach(fd, false, error);
  Channel out = Channel::Attach(fd, true, error);
  std::unique_ptr<ConnectionLine> line(new ConnectionLine(std::move(in), std::move(out), telnet, true));
  line->socket_shared_ = true;
  return line;
}

std::unique_ptr<ConnectionLine> ConnectionLine::OpenStdio(bool telnet, std::string& error) {
  Channel in = Channel::Attach(0, false, error);
  if (in.Descriptor() < 0) return nullptr;
  Channel out = Channel::Attach(1, true, error);
  if (out.Descriptor() < 0) return nullptr;
  const bool shared = in.IsSocket() && out.IsSocket() && SameOpenFile(0, 1);
  std::vector<int> terminals;
  for (int fd : {0, 1}) {
    if (!::isatty(fd) || (fd == 1 && !terminals.empty() && SameOpenFile(0, 1))) continue;
    if (!MakeRaw(fd)) {
      error =
          std::string("the terminal on standard ") + (fd ? "output" : "input") + ": " + std::strerror(errno);
      for (int t : terminals) RestoreTerminalMode(t);
      return nullptr;
    }
    terminals.push_back(fd);
  }
  std::vector<std::pair<int, int>> nodelay;
  for (int fd : {0, 1})
    if (!(fd == 1 && shared)) nodelay.emplace_back(fd, SendAtOnceOnTcp(fd));
  std::unique_ptr<ConnectionLine> line(new ConnectionLine(std::move(in), std::move(out), telnet, false));
  line->socket_shared_ = shared;
  line->board_nodelay_ = std::move(nodelay);
  line->one_terminal_ = ::isatty(0) && ::isatty(1) && SameOpenFile(0, 1);
  line->raw_terminals_ = std::move(terminals);
  return line;
}

ConnectionLine::ConnectionLine(Channel in, Channel out, bool telnet, bool close_board)
    : in_(std::move(in)), out_(std::move(out)), close_board_(close_board) {
  if (telnet) {
    codec_.emplace();
    Queue(codec_->Greeting(), PendingOutput::kWriteWait);
  }
}

ConnectionLine::~ConnectionLine() { Close(); }

void ConnectionLine::Queue(std::string_view wire, double wait) {
  if (closed_ || hung_up_) return;
  unsent_.Add(wire);
  Push(wait);
}

// Sends what the caller's side takes, waiting for room at most `wait` seconds in all; the rest
// stays queued, in order, and the door goes on watching meanwhile.
void ConnectionLine::Push(double wait) {
  if (!closed_) unsent_.PushOrHangUp(out_.Descriptor(), wait, Writer(), hung_up_);
}

PendingOutput::WriteSome ConnectionLine::Writer() {
  return [this](const char* bytes, std::size_t size, std::size_t& put) {
    switch (out_.Write(bytes, size, put)) {
      case Channel::Result::Gone:
        return PendingOutput::Step::Gone;
      case Channel::Result::Again:
        return PendingOutput::Step::Full;
      case Channel::Result::Done:
        break;
    }
    return put > 0 ? PendingOutput::Step::Took : PendingOutput::Step::Full;
  };
}

void ConnectionLine::Write(std::string_view bytes) {
  if (codec_)
    Queue(TelnetCodec::Encode(bytes), PendingOutput::kWriteWait);
  else
    Queue(bytes, PendingOutput::kWriteWait);
}

void ConnectionLine::Fill() {
  char raw[4096];
  std::size_t got = 0;
  const Channel::Result r = in_.Read(raw, sizeof raw, got);
  if (r == Channel::Result::Gone) hung_up_ = true;
  if (got == 0) return;
  std::string& waiting = unread_.ToFill();
  if (!codec_) {
    waiting.append(raw, got);
    return;
  }
  // The answers to the caller's telnet requests go at the next flush: a read never writes.
  std::string answers;
  codec_->Decode(std::string_view(raw, got), waiting, answers);
  if (!answers.empty() && !closed_ && !hung_up_) unsent_.Add(answers);
}

std::optional<char> ConnectionLine::ReadByte() {
  if (unread_.Empty() && !hung_up_ && !closed_) Fill();
  return unread_.TakeByte();
}

std::string ConnectionLine::ReadBlock() {
  if (unread_.Empty() && !hung_up_ && !closed_) Fill();
  return unread_.TakeAll();
}

void ConnectionLine::Unread(std::string_view bytes) {
  unread_.GiveBack(bytes);
}

std::string ConnectionLine::TakeUnread() { return unread_.TakeAll(); }

bool ConnectionLine::CarrierPresent() {
  if (hung_up_ || closed_) return false;
  if (in_.HungUp() || (!socket_shared_ && out_.HungUp())) hung_up_ = true;
  // A transfer in which nothing has moved either way for that long has lost its caller.
  if (relay_ && MonotonicSeconds() - relay_->LastTraffic() > program_idle_limit_) hung_up_ = true;
  return !hung_up_;
}

// Only one terminal on both ends can be handed over as it is; any other layout, a terminal on one
// end and a pipe on the other among them, goes through the door.
bool ConnectionLine::ProgramNeedsRelay() const { return codec_ || !one_terminal_; }

// The program has the relay's terminal and pipe; the line keeps the relay, so that closing the
// line ends it whatever becomes of the hand-off.
class ConnectionLine::RelayedHandOff final : public DescriptorHandOff {
 public:
  explicit RelayedHandOff(ConnectionLine& line)
      : DescriptorHandOff(line.relay_->TakeProgramInput()), line_(line) {}
  ProgramLink* Relay() override { return line_.relay_.get(); }
  void Ended(bool zmodem) override {
    DescriptorHandOff::Ended(zmodem);
    if (!line_.relay_) return;
    line_.relay_->Drain();
    line_.relay_.reset();
  }

 private:
  ConnectionLine& line_;
};

std::unique_ptr<LineHandOff> ConnectionLine::HandOff() {
  if (hung_up_ || closed_) return nullptr;
  if (!ProgramNeedsRelay()) {
    // The board's own terminal, raw already: the program gets it as a file of its own, blocking.
    const int fd = ::open(("/proc/self/fd/" + std::to_string(in_.BoardDescriptor())).c_str(),
                          O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return nullptr;
    return std::make_unique<DescriptorHandOff>(fd);
  }
  std::string error;
  relay_ = ProgramRelay::Open(*this, error);
  if (!relay_) return nullptr;
  return std::make_unique<RelayedHandOff>(*this);
}

void ConnectionLine::Close() {
  if (closed_) return;
  relay_.reset();
  // The last words go out while the caller takes them; a caller who takes nothing loses them.
  unsent_.PushLastWordsOrHangUp(out_.Descriptor(), Writer(), hung_up_);
  closed_ = true;
  for (int fd : raw_terminals_) RestoreTerminalMode(fd);
  raw_terminals_.clear();
  // The board's socket gets its own setting back; the door's last words are in the socket by now.
  for (const auto& [fd, before] : board_nodelay_)
    if (before == 0) ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &before, sizeof before);
  board_nodelay_.clear();
  // In the opposite order to taking them: where both borrow one open file, the flags the input
  // found are the ones it had before the door came.
  out_.Release(close_board_ && !socket_shared_);
  in_.Release(close_board_);
}

}  // namespace tardex
