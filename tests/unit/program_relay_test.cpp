// A real program on its own pseudo-terminal, relayed to a caller on a real telnet connection.
#include "platform/program_relay.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "platform/guarded_line.hpp"
#include "tests/support/fakes.hpp"
#include "tests/support/loopback.hpp"

namespace tardex {
namespace {

using namespace std::string_literals;

// A caller on a telnet (or raw) connection to the door's line.
struct Call : testing::LoopbackConnection {
  std::unique_ptr<ConnectionLine> line;
  explicit Call(bool telnet) {
    std::string error;
    line = ConnectionLine::OpenSocket(door, telnet, error);
    EXPECT_NE(line, nullptr) << error;
    if (telnet) {
      EXPECT_EQ(CallerTakes(testing::kTelnetGreeting.size()), testing::kTelnetGreeting);
    }
  }
  // The caller hangs up first, then the line closes: its last words wait for no one.
  ~Call() { CallerHangsUp(); }
};

// The program with the relay's terminal as its standard input and output.
pid_t Start(ProgramRelay& relay, std::vector<const char*> argv) {
  const int terminal = relay.TakeProgramInput();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(terminal, 0);
    ::dup2(relay.ProgramOutput(), 1);
    argv.push_back(nullptr);
    ::execvp(argv[0], const_cast<char* const*>(argv.data()));
    ::_exit(127);
  }
  ::close(terminal);
  relay.ProgramStarted();
  return pid;
}

// The door's loop while a program runs: wait, carry across, until `done` says so. The caller's
// side of a test acts in `done`, so the wait is short.
ProgramRelay::State Relay(ProgramRelay& relay, const std::function<bool()>& done) {
  for (int turns = 0; turns < 100000; ++turns) {
    std::vector<pollfd> fds;
    relay.AddWaits(fds);
    ::poll(fds.data(), fds.size(), 20);
    const auto state = relay.Pump();
    if (state != ProgramRelay::State::Running || done()) return state;
  }
  return ProgramRelay::State::Running;
}

// The caller's side of telnet, as the test's own: data, and the three-byte commands apart.
std::string Undoubled(const std::string& wire, std::string& commands) {
  std::string data;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    if (wire[i] != '\xff') {
      data += wire[i];
    } else if (i + 1 < wire.size() && wire[i + 1] == '\xff') {
      data += wire[++i];
    } else {
      commands += wire.substr(i, 3);
      i += 2;
    }
  }
  return data;
}

std::string Doubled(const std::string& bytes) {
  std::string out;
  for (char c : bytes) {
    out += c;
    if (c == '\xff') out += c;
  }
  return out;
}

TEST(ProgramRelay, EveryByteCrossesBothWaysWith0xFFDoubledOnTheWire) {
  Call call(true);
  std::string error;
  auto relay = ProgramRelay::Open(*call.line, error);
  ASSERT_NE(relay, nullptr) << error;
  const pid_t cat = Start(*relay, {"cat"});
  std::string data;
  for (int round = 0; round < 64; ++round)
    for (int b = 0; b < 256; ++b) data += static_cast<char>(b);
  data += "\r\n\r\0\r"s;  // Enter in its telnet forms is no Enter during a transfer
  // The caller's requests during the transfer are answered, and never reach the program.
  const std::string wire =
      Doubled(data.substr(0, 5000)) + "\xff\xfd\x18\xff\xf1"s + Doubled(data.substr(5000));
  std::size_t sent = 0;
  std::string back;
  const std::size_t expected_size = Doubled(data).size() + 3;
  Relay(*relay, [&] {
    if (sent < wire.size()) {
      const ssize_t n = ::send(call.caller, wire.data() + sent,
                               std::min<std::size_t>(4096, wire.size() - sent), MSG_DONTWAIT);
      if (n > 0) sent += static_cast<std::size_t>(n);
    }
    char buf[65536];
    const ssize_t n = ::recv(call.caller, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) back.append(buf, static_cast<std::size_t>(n));
    return back.size() >= expected_size;
  });
  std::string commands;
  EXPECT_EQ(Undoubled(back, commands), data);
  EXPECT_EQ(commands, "\xff\xfc\x18");
  ::kill(cat, SIGTERM);
  ::waitpid(cat, nullptr, 0);
}

TEST(ProgramRelay, TheProgramReadsATerminalAndWhatItLeavesReachesTheCaller) {
  Call call(true);
  std::string error;
  auto relay = ProgramRelay::Open(*call.line, error);
  ASSERT_NE(relay, nullptr) << error;
  // It reads from a terminal, as a batch file that asks finds.
  const pid_t printer = Start(*relay, {"sh", "-c", "[ -t 0 ] && printf 'OO\\377end'"});
  ::waitpid(printer, nullptr, 0);
  relay->Drain();
  EXPECT_EQ(call.CallerTakes(7),
            "OO\xff\xff"
            "end");
}

TEST(ProgramRelay, TheProgramEndingShowsOnTheDoorsSide) {
  Call call(true);
  std::string error;
  auto relay = ProgramRelay::Open(*call.line, error);
  ASSERT_NE(relay, nullptr) << error;
  const pid_t quiet = Start(*relay, {"true"});
  EXPECT_EQ(Relay(*relay, [] { return false; }), ProgramRelay::State::ProgramDone);
  ::waitpid(quiet, nullptr, 0);
}

// A program that closes its standard input and runs on takes nothing more the caller types: the
// relay's waits do not wake at once for a terminal no one reads, or the door would turn in them.
TEST(ProgramRelay, ATerminalTheProgramClosedDoesNotWakeTheWait) {
  Call call(false);
  std::string error;
  auto relay = ProgramRelay::Open(*call.line, error);
  ASSERT_NE(relay, nullptr) << error;
  const pid_t pid = Start(*relay, {"sh", "-c", "exec 0<&-; echo closed; exec sleep 30"});
  EXPECT_EQ(Relay(*relay, [&] { return call.CallerReads().find("closed") != std::string::npos; }),
            ProgramRelay::State::Running);
  // More than the terminal holds, as much as the connection takes without waiting.
  const std::string typed(16384, 'k');
  for (int i = 0; i < 40; ++i) {
    ::send(call.caller, typed.data(), typed.size(), MSG_DONTWAIT);
    for (int j = 0; j < 4; ++j) relay->Pump();
  }
  std::vector<pollfd> fds;
  relay->AddWaits(fds);
  EXPECT_EQ(::poll(fds.data(), fds.size(), 0), 0);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(ProgramRelay, ACallerWhoHangsUpMidwayIsALostCarrier) {
  for (const bool telnet : {true, false}) {
    Call call(telnet);
    std::string error;
    auto relay = ProgramRelay::Open(*call.line, error);
    ASSERT_NE(relay, nullptr) << error;
    const pid_t yes = Start(*relay, {"yes"});
    std::size_t received = 0;
    Relay(*relay, [&] {
      char buf[65536];
      const ssize_t n = ::recv(call.caller, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) received += static_cast<std::size_t>(n);
      return received > 100000;
    });
    call.CallerHangsUp();
    EXPECT_EQ(Relay(*relay, [] { return false; }), ProgramRelay::State::CallerGone) << telnet;
    EXPECT_FALSE(call.line->CarrierPresent());
    ::kill(yes, SIGTERM);
    ::waitpid(yes, nullptr, 0);
  }
}

TEST(ProgramRelay, WhatTheCallerTypedBeforeTheProgramIsTheProgramsToRead) {
  Call call(false);
  ASSERT_EQ(::write(call.caller, "ab", 2), 2);
  pollfd p{call.line->Descriptor(), POLLIN, 0};
  ::poll(&p, 1, 1000);
  ASSERT_EQ(call.line->ReadByte(), 'a');  // the door has read one key, and holds the other
  std::string error;
  auto relay = ProgramRelay::Open(*call.line, error);
  ASSERT_NE(relay, nullptr) << error;
  const pid_t head = Start(*relay, {"head", "-c", "1"});
  Relay(*relay, [] { return false; });
  relay->Drain();
  ::waitpid(head, nullptr, 0);
  EXPECT_EQ(call.CallerTakes(1), "b");
}

// The door reads the caller's bytes a block at a time through its filter. A receiver started
// early has sent its ZRINIT behind the key the door read last: the program gets it as it came.
TEST(ProgramRelay, WhatTheDoorHadNotReadReachesTheProgramRaw) {
  Call call(false);
  const std::string early = "**\x18"s + "B0100000063f694\r\x8a\x11";
  call.CallerSends("a" + early);
  pollfd p{call.door, POLLIN, 0};
  ::poll(&p, 1, 1000);
  testing::FakeClock clock;
  GuardedLine line(std::move(call.line), clock, 300);
  ASSERT_EQ(line.ReadByte(), 'a');
  auto hand_off = line.HandOff();
  ASSERT_NE(hand_off, nullptr);
  auto* relay = static_cast<ProgramRelay*>(hand_off->Relay());
  ASSERT_NE(relay, nullptr);
  const std::string count = std::to_string(early.size());
  const pid_t head = ::fork();
  if (head == 0) {
    ::dup2(hand_off->ProgramDescriptor(), 0);
    ::dup2(relay->ProgramOutput(), 1);
    ::execlp("head", "head", "-c", count.c_str(), nullptr);
    ::_exit(127);
  }
  relay->ProgramStarted();
  // A program that never gets its bytes is given up on, not waited for.
  int turns = 0;
  EXPECT_EQ(Relay(*relay, [&turns] { return ++turns > 250; }), ProgramRelay::State::ProgramDone);
  ::kill(head, SIGTERM);
  ::waitpid(head, nullptr, 0);
  hand_off->Ended(false);
  EXPECT_EQ(call.CallerTakes(early.size()), early);
}

// The line opens the relay for its program; a transfer in which nothing moves either way for the
// inactivity limit has lost its caller, and the session ends as after a hang-up.
TEST(ProgramRelay, ATransferInWhichNothingMovesForTheLimitHasLostItsCaller) {
  Call call(true);
  call.line->SetProgramIdleLimit(0.2);
  auto hand_off = call.line->HandOff();
  ASSERT_NE(hand_off, nullptr);
  const int input = hand_off->ProgramDescriptor();
  ASSERT_GE(input, 0);
  ProgramLink* relay = hand_off->Relay();
  ASSERT_NE(relay, nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(input, 0);
    ::dup2(relay->ProgramOutput(), 1);
    ::execlp("sleep", "sleep", "30", nullptr);
    ::_exit(127);
  }
  relay->ProgramStarted();
  EXPECT_TRUE(call.line->CarrierPresent());
  std::vector<pollfd> fds;
  relay->AddWaits(fds);
  EXPECT_EQ(::poll(fds.data(), fds.size(), 400), 0) << "the program and the caller are both silent";
  EXPECT_TRUE(relay->Carry());
  EXPECT_FALSE(call.line->CarrierPresent());
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
  hand_off->Ended(true);
  EXPECT_EQ(hand_off->Relay(), nullptr);
}

// Whether the program ran or never started, the line is the door's again afterwards: telnet's
// Enter is one CR once more.
TEST(ProgramRelay, AfterTheProgramTheLineIsTheDoorsAgain) {
  Call call(true);
  auto hand_off = call.line->HandOff();
  ASSERT_NE(hand_off, nullptr);
  ASSERT_GE(hand_off->ProgramDescriptor(), 0);
  hand_off->Ended(false);
  EXPECT_EQ(hand_off->Relay(), nullptr);
  ASSERT_EQ(::write(call.caller, "y\r\0", 3), 3);
  pollfd p{call.line->Descriptor(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 5000), 1);
  std::string got;
  while (auto c = call.line->ReadByte()) got += *c;
  EXPECT_EQ(got, "y\r");
}

}  // namespace
}  // namespace tardex
