// The caller on a TCP connection or on standard I/O, against real sockets and pseudo-terminals.
#include "platform/connection_line.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "tests/support/loopback.hpp"

namespace tardex {
namespace {

using namespace std::string_literals;

using testing::kTelnetGreeting;
using testing::LoopbackConnection;

// Everything the line has for the door once the caller's bytes are in.
std::string DoorReads(ConnectionLine& line) {
  std::string got;
  pollfd p{line.Descriptor(), POLLIN, 0};
  for (int wait = 1000; ::poll(&p, 1, wait) > 0; wait = 50) {
    bool any = false;
    while (auto c = line.ReadByte()) got += *c, any = true;
    if (!any && !got.empty()) break;
  }
  return got;
}

std::unique_ptr<ConnectionLine> OpenOrFail(int fd, bool telnet) {
  std::string error;
  auto line = ConnectionLine::OpenSocket(fd, telnet, error);
  EXPECT_NE(line, nullptr) << error;
  return line;
}

TEST(ConnectionLine, SpeaksTelnetOnASocket) {
  LoopbackConnection c;
  auto line = OpenOrFail(c.door, true);
  EXPECT_EQ(c.CallerReads(), kTelnetGreeting);
  // Agreeing to the greeting needs no answer; a request for something else is refused.
  c.CallerSends(
      "\xff\xfd\x01\xff\xfc\x00"
      "d\r\0x\xff\xff"
      "y\r\n"
      "\xff\xfd\x18"s);
  EXPECT_EQ(DoorReads(*line), "d\rx\xffy\r");
  line->Write("\xb0\xff\r\n");
  EXPECT_EQ(c.CallerReads(), "\xff\xfc\x18\xb0\xff\xff\r\n");
  EXPECT_TRUE(line->CarrierPresent());
}

TEST(ConnectionLine, PassesEveryByteOnARawSocket) {
  LoopbackConnection c;
  auto line = OpenOrFail(c.door, false);
  const std::string bytes = "a\xff\xfd\x01\r\0\n"s;
  c.CallerSends(bytes);
  EXPECT_EQ(DoorReads(*line), bytes);
  line->Write(bytes);
  EXPECT_EQ(c.CallerReads(), bytes);  // and no greeting before it
}

TEST(ConnectionLine, EveryWayACallerLeavesIsALostCarrier) {
  const struct {
    const char* what;
    void (*leave)(LoopbackConnection&, ConnectionLine&);
  } cases[] = {
      {"the caller closes the connection", [](LoopbackConnection& c, ConnectionLine&) { c.CallerHangsUp(); }},
      {"the connection is reset",
       [](LoopbackConnection& c, ConnectionLine&) {
         linger hard{1, 0};
         ::setsockopt(c.caller, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
         c.CallerHangsUp();
       }},
      {"the caller closes, and the door reads",
       [](LoopbackConnection& c, ConnectionLine& line) {
         c.CallerHangsUp();
         pollfd p{line.Descriptor(), POLLIN, 0};
         ::poll(&p, 1, 1000);
         EXPECT_EQ(line.ReadByte(), std::nullopt);
       }},
      {"the caller is gone and the door writes (no SIGPIPE)",
       [](LoopbackConnection& c, ConnectionLine& line) {
         linger hard{1, 0};
         ::setsockopt(c.caller, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
         c.CallerHangsUp();
         for (int i = 0; i < 4; ++i) line.Write(std::string(100000, 'x'));
       }},
  };
  for (const auto& k : cases) {
    LoopbackConnection c;
    auto line = OpenOrFail(c.door, true);
    c.CallerReads();
    ASSERT_TRUE(line->CarrierPresent()) << k.what;
    k.leave(c, *line);
    // The door finds out within one wait on the line.
    pollfd p{line->Descriptor(), POLLIN, 0};
    ::poll(&p, 1, 1000);
    EXPECT_FALSE(line->CarrierPresent()) << k.what;
  }
}

// The connection is the board's: closing the door's descriptor leaves the board's copy working.
TEST(ConnectionLine, ClosingNeverShutsTheConnectionDown) {
  LoopbackConnection c;
  const int boards_copy = ::dup(c.door);
  auto line = OpenOrFail(c.door, true);
  c.CallerReads();
  line->Close();
  EXPECT_EQ(::fcntl(c.door, F_GETFD), -1) << "the door's own descriptor is closed";
  c.CallerSends("still here");
  char buf[32];
  const ssize_t n = ::read(boards_copy, buf, sizeof buf);
  EXPECT_EQ(std::string(buf, n > 0 ? n : 0), "still here");
  EXPECT_EQ(::write(boards_copy, "ok", 2), 2);
  EXPECT_EQ(c.CallerReads(), "ok");
  // and the board's file is as blocking as it gave it
  EXPECT_EQ(::fcntl(boards_copy, F_GETFL) & O_NONBLOCK, 0);
  ::close(boards_copy);
}

[[noreturn]] void ASocketOnDescriptorZeroChild() {
  LoopbackConnection c;
  ::dup2(c.door, 0);
  ::close(c.door);
  std::string error;
  auto line = ConnectionLine::OpenSocket(0, false, error);
  if (!line) std::fprintf(stderr, "%s\n", error.c_str()), std::_Exit(2);
  line->Write("zero");
  std::_Exit(c.CallerReads() == "zero" ? 0 : 1);
}

TEST(ConnectionLine, ASocketOnDescriptorZero) {
  EXPECT_EXIT(ASocketOnDescriptorZeroChild(), ::testing::ExitedWithCode(0), "");
}

TEST(ConnectionLine, TellsWhatIsWrongWithADescriptorThatIsNoCaller) {
  int pipe_ends[2];
  ASSERT_EQ(::pipe(pipe_ends), 0);
  const int unconnected = ::socket(AF_INET, SOCK_STREAM, 0);
  const std::pair<int, const char*> cases[] = {
      {pipe_ends[0], "descriptor %d is no socket"},
      {unconnected, "socket %d has no caller"},
      {987, "descriptor %d is no socket"},
  };
  for (const auto& [fd, message] : cases) {
    std::string error;
    EXPECT_EQ(ConnectionLine::OpenSocket(fd, true, error), nullptr);
    char expected[64];
    std::snprintf(expected, sizeof expected, message, fd);
    EXPECT_EQ(error.rfind(expected, 0), 0u) << error;
  }
  ::close(pipe_ends[0]);
  ::close(pipe_ends[1]);
  ::close(unconnected);
}

int NoDelay(int fd) {
  int on = -1;
  socklen_t length = sizeof on;
  ::getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, &length);
  return on ? 1 : 0;
}

// While the door has the caller's socket, what it writes leaves at once, not behind the caller's
// delayed acknowledgement; the board gets its socket back as it gave it.
TEST(ConnectionLine, NagleIsOffWhileTheDoorHasTheSocket) {
  for (const int board_setting : {0, 1}) {
    LoopbackConnection c;
    ::setsockopt(c.door, IPPROTO_TCP, TCP_NODELAY, &board_setting, sizeof board_setting);
    const int boards_copy = ::dup(c.door);
    auto line = OpenOrFail(c.door, false);
    EXPECT_EQ(NoDelay(boards_copy), 1) << "the board had " << board_setting;
    line->Close();
    EXPECT_EQ(NoDelay(boards_copy), board_setting);
    ::close(boards_copy);
  }
}

// A board that cannot hand its door a socket listens on a port and waits for the door to connect;
// the door's closing the line is the caller's return to the board.
TEST(ConnectionLine, ConnectsToTheBoardsPort) {
  const struct {
    int family;
    const char* host;
  } boards[] = {{AF_INET, "127.0.0.1"}, {AF_INET6, "::1"}, {AF_INET, "localhost"}};
  for (const auto& b : boards) {
    SCOPED_TRACE(b.host);
    const int board = ::socket(b.family, SOCK_STREAM, 0);
    sockaddr_storage address{};
    socklen_t length = b.family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    address.ss_family = static_cast<sa_family_t>(b.family);
    if (b.family == AF_INET)
      reinterpret_cast<sockaddr_in&>(address).sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    else
      reinterpret_cast<sockaddr_in6&>(address).sin6_addr = in6addr_loopback;
    ASSERT_EQ(::bind(board, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::listen(board, 1), 0);
    ASSERT_EQ(::getsockname(board, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(b.family == AF_INET ? reinterpret_cast<sockaddr_in&>(address).sin_port
                                               : reinterpret_cast<sockaddr_in6&>(address).sin6_port);
    std::string error;
    auto line = ConnectionLine::Connect(b.host, std::to_string(port), false, 5, error);
    ASSERT_NE(line, nullptr) << error;
    const int caller = ::accept(board, nullptr, nullptr);
    ASSERT_GE(caller, 0);
    EXPECT_EQ(NoDelay(line->Descriptor()), 1);
    line->Write("raw \xff");
    char buf[16];
    EXPECT_EQ(::read(caller, buf, sizeof buf), 5);
    EXPECT_EQ(std::string(buf, 5), "raw \xff");
    EXPECT_EQ(::write(caller, "x\r", 2), 2);
    EXPECT_EQ(DoorReads(*line), "x\r");
    line->Close();
    EXPECT_EQ(::read(caller, buf, sizeof buf), 0) << "the door has let the connection go";
    ::close(caller);
    ::close(board);
  }
}

TEST(ConnectionLine, SaysWhyTheBoardsPortDoesNotAnswer) {
  const int board = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(board, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::getsockname(board, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string port = std::to_string(ntohs(address.sin_port));
  ::close(board);  // bound once, now nobody listens there
  std::string error;
  EXPECT_EQ(ConnectionLine::Connect("127.0.0.1", port, true, 5, error), nullptr);
  EXPECT_EQ(error, "nothing answers at 127.0.0.1 port " + port + ": Connection refused");
}

// A caller who takes nothing holds the door up for a moment only; the rest waits its turn.
TEST(ConnectionLine, AWriteToACallerWhoTakesNothingIsKeptForLater) {
  LoopbackConnection c;
  int small = 65536;
  ::setsockopt(c.door, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
  ::setsockopt(c.caller, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
  auto line = OpenOrFail(c.door, true);
  c.CallerReads();
  const std::string screen(4 << 20, '\xff');
  line->Write(screen);
  EXPECT_GT(line->Unsent(), 0u);
  EXPECT_TRUE(line->CarrierPresent());
  std::string got;
  while (got.size() < 2 * screen.size()) {
    pollfd p{c.caller, POLLIN, 0};
    ASSERT_GT(::poll(&p, 1, 5000), 0);
    char buf[65536];
    const ssize_t n = ::read(c.caller, buf, sizeof buf);
    ASSERT_GT(n, 0);
    got.append(buf, static_cast<std::size_t>(n));
    line->Flush();
  }
  EXPECT_EQ(got, std::string(2 * screen.size(), '\xff'));
  EXPECT_EQ(line->Unsent(), 0u);
}

[[noreturn]] void StandardIoOnATerminalChild() {
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) std::_Exit(2);
  ::dup2(slave, 0);
  ::dup2(slave, 1);
  ::close(slave);
  termios before;
  ::tcgetattr(0, &before);
  std::string error;
  auto line = ConnectionLine::OpenStdio(false, error);
  if (!line) std::fprintf(stderr, "%s\n", error.c_str()), std::_Exit(2);
  termios during;
  ::tcgetattr(0, &during);
  const bool raw = !(during.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(during.c_oflag & OPOST);
  // A byte IEXTEN would eat, and CR that ICRNL would turn into LF.
  if (::write(master, "\x16\r", 2) != 2) std::_Exit(2);
  pollfd p{line->Descriptor(), POLLIN, 0};
  ::poll(&p, 1, 1000);
  const auto first = line->ReadByte(), second = line->ReadByte();
  const bool passed = first == '\x16' && second == '\r';
  const bool blocking = (::fcntl(0, F_GETFL) & O_NONBLOCK) == 0;
  line->Close();
  termios after;
  ::tcgetattr(0, &after);
  const bool restored = after.c_lflag == before.c_lflag && after.c_oflag == before.c_oflag;
  // Once the board closes its side, the caller is gone.
  line = ConnectionLine::OpenStdio(false, error);
  ::close(master);
  pollfd q{line ? line->Descriptor() : -1, POLLIN, 0};
  ::poll(&q, 1, 1000);
  const bool hung_up = line && !line->CarrierPresent();
  std::fprintf(stderr, "raw %d passed %d blocking %d restored %d hung_up %d\n", raw, passed, blocking,
               restored, hung_up);
  std::_Exit(raw && passed && blocking && hung_up && restored ? 0 : 1);
}

TEST(ConnectionLine, StandardIoOnATerminal) {
  EXPECT_EXIT(StandardIoOnATerminalChild(), ::testing::ExitedWithCode(0), "");
}

// The program gets the board's terminal itself only where both ends of the door's standard I/O
// are that one terminal; a terminal on one end and a pipe on the other goes through the door.
[[noreturn]] void ProgramLineChild(bool pipe_out) {
  int master = -1, slave = -1, pipe_ends[2];
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || ::pipe(pipe_ends) != 0) std::_Exit(2);
  ::dup2(slave, 0);
  ::dup2(pipe_out ? pipe_ends[1] : slave, 1);
  std::string error;
  auto line = ConnectionLine::OpenStdio(false, error);
  if (!line) std::_Exit(2);
  auto hand_off = line->HandOff();
  const bool opened = hand_off && hand_off->ProgramDescriptor() >= 0;
  const bool relayed = hand_off && hand_off->Relay() != nullptr;
  if (hand_off) hand_off->Ended(false);
  line->Close();
  std::_Exit(opened && relayed == pipe_out ? 0 : 1);
}

TEST(ConnectionLine, AProgramGetsTheBoardsTerminalOnlyWhereItIsBothEnds) {
  EXPECT_EXIT(ProgramLineChild(false), ::testing::ExitedWithCode(0), "") << "one terminal";
  EXPECT_EXIT(ProgramLineChild(true), ::testing::ExitedWithCode(0), "") << "a terminal and a pipe";
}

[[noreturn]] void StandardIoOnASocketChild() {
  LoopbackConnection c;
  ::dup2(c.door, 0);
  ::dup2(c.door, 1);
  ::close(c.door);
  std::string error;
  auto line = ConnectionLine::OpenStdio(true, error);
  if (!line) std::fprintf(stderr, "%s\n", error.c_str()), std::_Exit(2);
  const bool greeted = c.CallerReads() == testing::kTelnetGreeting;
  const bool at_once = NoDelay(0) == 1;
  c.CallerSends("q\r\n");
  const bool read = DoorReads(*line) == "q\r";
  c.CallerHangsUp();
  pollfd p{line->Descriptor(), POLLIN, 0};
  ::poll(&p, 1, 1000);
  std::_Exit(greeted && at_once && read && !line->CarrierPresent() ? 0 : 1);
}

// inetd and a systemd socket unit give the connection as descriptors 0 and 1.
TEST(ConnectionLine, StandardIoOnASocket) {
  EXPECT_EXIT(StandardIoOnASocketChild(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tardex
