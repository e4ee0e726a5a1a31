// A caller's UTF-8 terminal on any line, and asking a terminal which one it is.
#include "platform/utf8_line.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/charset_probe.hpp"
#include "platform/connection_line.hpp"
#include "platform/guarded_line.hpp"
#include "tests/support/fakes.hpp"

namespace tardex {
namespace {

using testing::FakeClock;
using testing::FakeLine;
using testing::FakeLineState;

std::string ReadAll(LineToCaller& line) {
  std::string got;
  while (auto c = line.ReadByte()) got += *c;
  return got;
}

TEST(Utf8Line, ConvertsBothWaysOnlyOnceSwitchedOn) {
  auto state = std::make_shared<FakeLineState>();
  Utf8Line line(std::make_unique<FakeLine>(state));
  line.Write("\xc9\xcd");
  for (char c : std::string("\xc3\xa9")) state->incoming.push_back(c);
  EXPECT_EQ(ReadAll(line), "\xc3\xa9");
  line.SetUtf8(true);
  line.Write("\x1b[0m\xc9\xcd ok\r\n");
  EXPECT_EQ(state->sent, "\xc9\xcd\x1b[0m\u2554\u2550 ok\r\n");
  // A character split across reads gives nothing until it is whole.
  state->incoming.push_back('\xc3');
  EXPECT_EQ(ReadAll(line), "");
  state->incoming.push_back('\xa9');
  state->incoming.push_back('\r');
  EXPECT_EQ(ReadAll(line), "\x82\r");
}

// What the caller typed while the terminal was asked its character set comes first, and as every
// other byte does: through the line filter (CR LF one CR, DEL a backspace), then converted.
TEST(Utf8Line, WhatWasTypedDuringTheQuestionComesFirstFilteredAndConverted) {
  auto state = std::make_shared<FakeLineState>();
  FakeClock clock;
  auto below = std::make_unique<FakeLine>(state);
  below->Unread("\xc3\xbc\r\n\x7f");
  Utf8Line line(std::make_unique<GuardedLine>(std::move(below), clock, 300));
  line.SetUtf8(true);
  state->incoming.push_back('!');
  EXPECT_EQ(ReadAll(line), "\x81\r\b!");
}

// A block read gives the characters a byte at a time would, converted, filtered beneath; what is
// given back is read again first.
TEST(Utf8Line, ABlockReadGivesConvertedCharacters) {
  auto state = std::make_shared<FakeLineState>();
  FakeClock clock;
  Utf8Line line(std::make_unique<GuardedLine>(std::make_unique<FakeLine>(state), clock, 300));
  line.SetUtf8(true);
  for (char c : std::string("\xc3\xbc\r\nok\xc3")) state->incoming.push_back(c);
  EXPECT_EQ(line.ReadBlock(), "\x81\rok");  // the half character waits for its rest
  line.Unread("ok");
  state->incoming.push_back('\xa9');
  EXPECT_EQ(ReadAll(line), "ok\x82");
}

TEST(CursorReportColumns, FindsTheReportsAmongOtherBytes) {
  const struct {
    std::string answer;
    std::vector<int> columns;
    std::string rest;
  } cases[] = {
      {"\x1b[1;1R\x1b[1;2R", {1, 2}, ""}, {"x\x1b[12;40Ry\x1b[12;42R\r", {40, 42}, "xy\r"},
      {"\x1b[1;1", {}, "\x1b[1;1"},       {"\x1b[;1R\x1b[A", {}, "\x1b[;1R\x1b[A"},
      {"\x1b[5;R", {}, "\x1b[5;R"},
  };
  for (const auto& c : cases) {
    std::string rest;
    EXPECT_EQ(CursorReportColumns(c.answer, rest), c.columns) << c.answer;
    EXPECT_EQ(rest, c.rest) << c.answer;
  }
}

// A caller on a real connection; the test answers as the terminal would.
struct Terminal {
  int door = -1, caller = -1;
  std::unique_ptr<ConnectionLine> line;
  Terminal() {
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    door = pair[0];
    caller = pair[1];
    std::string error;
    line = ConnectionLine::OpenSocket(door, false, error);
    EXPECT_NE(line, nullptr) << error;
  }
  ~Terminal() { ::close(caller); }
};

// Waits on the real connection with a clock that moves only when nothing has come: the answers
// are on the socket before the door asks, so a wait that finds nothing runs to its end.
class LineWaiter : public Waiter {
 public:
  void WaitForInput(double until, const LineToCaller* line) override {
    pollfd p{line->Descriptor(), POLLIN, 0};
    if (::poll(&p, 1, 0) == 0 && until > clock.now) clock.now = until;
    ++waits;
  }
  void Sleep(double) override {}
  FakeClock clock;
  int waits = 0;
};

TEST(DetectUtf8, TellsTheTerminalsByHowFarTheCursorMoved) {
  const struct {
    const char* what;
    std::string answer;
    bool utf8;
    std::string typed;
  } cases[] = {
      {"one column: UTF-8", "\x1b[3;1R\x1b[3;2R", true, ""},
      {"two columns: code page 437", "\x1b[3;1R\x1b[3;3R", false, ""},
      {"keys typed around the answers are kept", "d\x1b[3;1R\r\x1b[3;2R", true, "d\r"},
      {"one answer only", "\x1b[3;1R", false, ""},
      {"no answer", "", false, ""},
  };
  for (const auto& c : cases) {
    Terminal t;
    ASSERT_EQ(::write(t.caller, c.answer.data(), c.answer.size()), static_cast<ssize_t>(c.answer.size()));
    LineWaiter waiter;
    std::string typed;
    int wakes = 0;
    const double started = waiter.clock.Now();
    EXPECT_EQ(DetectUtf8(
                  *t.line, waiter, waiter.clock, [&] { ++wakes; }, typed, 0.3),
              c.utf8)
        << c.what;
    EXPECT_EQ(typed, c.typed) << c.what;
    EXPECT_LE(waiter.clock.Now(), started + 0.3) << c.what;
    EXPECT_EQ(wakes, waiter.waits) << c.what;
    char probe[64];
    const ssize_t n = ::read(t.caller, probe, sizeof probe);
    EXPECT_EQ(std::string(probe, n > 0 ? n : 0), CharsetProbeText()) << c.what;
  }
}

// A line that takes none of the question at first and has room once the door waits, as a serial
// line with CTS held low for a moment. A wait with unsent output wakes at once while the line
// has room, as the door's poll does; each such wake costs the clock a millisecond, so a door
// that never sends the rest goes round until its deadline instead of hanging the test.
class RoomWaiter : public Waiter {
 public:
  RoomWaiter(FakeClock& clock, FakeLineState& state, std::string answer)
      : clock_(clock), state_(state), answer_(std::move(answer)) {}
  void WaitForInput(double until, const LineToCaller* line) override {
    ++waits;
    state_.draining = true;
    if (line->Unsent() > 0) {
      clock_.now += 0.001;
      return;
    }
    if (!answer_.empty() && state_.sent.find(CharsetProbeText()) != std::string::npos) {
      state_.incoming.insert(state_.incoming.end(), answer_.begin(), answer_.end());
      answer_.clear();
      return;
    }
    if (until > clock_.now) clock_.now = until;
  }
  void Sleep(double) override {}
  int waits = 0;

 private:
  FakeClock& clock_;
  FakeLineState& state_;
  std::string answer_;
};

TEST(DetectUtf8, SendsTheRestOfTheQuestionWhenTheLineHasRoom) {
  auto state = std::make_shared<FakeLineState>();
  state->draining = false;
  FakeLine line(state);
  FakeClock clock;
  RoomWaiter waiter(clock, *state, "\x1b[3;1R\x1b[3;2R");
  std::string typed;
  EXPECT_TRUE(DetectUtf8(
      line, waiter, clock, [] {}, typed));
  EXPECT_EQ(state->sent, CharsetProbeText());
  // One wake for the room, one for the answer.
  EXPECT_EQ(waiter.waits, 2);
}

}  // namespace
}  // namespace tardex
