// What the door writes is gathered on the sysop's console and on the caller's line and goes out in
// one piece when flushed; protocol bytes for the caller's program go out on their own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/console.hpp"
#include "platform/guarded_line.hpp"
#include "tests/support/fakes.hpp"

namespace tardex {
namespace {

// What has arrived at the reading end of a pipe, without waiting.
std::string Arrived(int fd) {
  std::string got;
  char buf[65536];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(n));
  return got;
}

TEST(GatheredConsole, TheScreenGoesOutWhenFlushedInOrder) {
  int out[2];
  ASSERT_EQ(::pipe2(out, O_NONBLOCK), 0);
  int in[2];
  ASSERT_EQ(::pipe(in), 0);
  {
    TerminalConsole console(in[0], out[1]);
    console.Write("\x1b[2J\x1b[1HTITLE\r\n");
    console.WriteOutside("caller ");
    console.WriteLeadingOutside("\x1b[1;32;40m", "NAME");
    EXPECT_EQ(Arrived(out[0]), "");
    console.Flush();
    EXPECT_EQ(Arrived(out[0]), "\x1b[2J\x1b[1HTITLE\r\ncaller \x1b[1;32;40mNAME");
    console.Flush();
    EXPECT_EQ(Arrived(out[0]), "");
    // More than a screenful is not held back.
    console.Write(std::string(kGatheredScreenLimit, 'x'));
    EXPECT_EQ(Arrived(out[0]).size(), kGatheredScreenLimit);
    console.Write("left");
  }
  // Leaving, the console gives back what it still held.
  EXPECT_EQ(Arrived(out[0]), "left");
  for (int fd : {out[0], out[1], in[0], in[1]}) ::close(fd);
}

TEST(GatheredLine, WritesGoOnAsOneAndTheClosingOOOnItsOwn) {
  auto state = std::make_shared<testing::FakeLineState>();
  testing::FakeClock clock;
  GuardedLine line(std::make_unique<testing::FakeLine>(state), clock, 300);
  line.Write("\x1b[2J");
  line.Write("LINE ONE\r\n");
  line.Write("PROMPT >> ");
  EXPECT_TRUE(state->writes.empty());
  EXPECT_EQ(line.Unsent(), 24u);  // gathered bytes count as not yet sent
  line.Flush();
  EXPECT_EQ(state->writes, std::vector<std::string>{"\x1b[2JLINE ONE\r\nPROMPT >> "});
  EXPECT_EQ(line.Unsent(), 0u);

  // After a Zmodem transfer the receiver's last word goes on its own, after what was gathered and
  // before anything written later, so a receiver that ends at it takes none of the next screen.
  line.Write("RESULT");
  auto hand_off = line.HandOff();
  ASSERT_NE(hand_off, nullptr);
  hand_off->Ended(true);
  line.Write("NEXT SCREEN");
  line.Close();
  EXPECT_EQ(state->writes,
            (std::vector<std::string>{"\x1b[2JLINE ONE\r\nPROMPT >> ", "RESULT", "OO", "NEXT SCREEN"}));
  EXPECT_EQ(state->sent, "\x1b[2JLINE ONE\r\nPROMPT >> RESULTOONEXT SCREEN");
}

// Reading never writes: a receiver's closing ZFIN is owed its "OO", which goes at the next flush
// on its own, after what was written before the read and before what was written after it.
TEST(GatheredLine, AReadWritesNothingAndTheOOItOwesGoesAtTheFlush) {
  auto state = std::make_shared<testing::FakeLineState>();
  testing::FakeClock clock;
  GuardedLine line(std::make_unique<testing::FakeLine>(state), clock, 300);
  line.Write("RESULT");
  for (const char c : std::string_view("**\x18"
                                       "B0800000000022d\r\n"))
    state->incoming.push_back(c);
  EXPECT_EQ(line.ReadByte(), std::nullopt);
  EXPECT_TRUE(state->writes.empty());
  line.Write("NEXT SCREEN");
  line.Flush();
  EXPECT_EQ(state->writes, (std::vector<std::string>{"RESULT", "OO", "NEXT SCREEN"}));
}

// The door reads keys from a block it filtered at once. At a hand-off what it has not read as keys
// goes back to the line beneath as it came; a hand-off that cannot be made leaves the door reading
// on where it was, nothing read twice and nothing lost.
TEST(GatheredLine, WhatTheDoorHasNotReadGoesBackRawAtTheHandOff) {
  const struct {
    const char* what;
    std::string typed;
    std::string read_first;
    std::string given_back;  // to the line beneath at the hand-off
    std::string read_after;  // when the hand-off cannot be made
  } cases[] = {
      {"typed keys", "ab\x1b[Acd", "a", "b\x1b[Acd", "bcd"},
      {"the LF of an Enter read", "\r\nx", "\r", "\nx", "x"},
      {"a ZRINIT after a key",
       "y**\x18"
       "B0100000063f694\r\x8a\x11",
       "y",
       "**\x18"
       "B0100000063f694\r\x8a\x11",
       ""},
      {"a pad, then the key that shows it was typed", "*b!", "*", "!", "b!"},
      {"everything read", "ok", "ok", "", ""},
  };
  for (const auto& c : cases) {
    for (const bool refused : {false, true}) {
      auto state = std::make_shared<testing::FakeLineState>();
      state->refuses_programs = refused;
      testing::FakeClock clock;
      GuardedLine line(std::make_unique<testing::FakeLine>(state), clock, 300);
      state->incoming.assign(c.typed.begin(), c.typed.end());
      std::string read;
      for (std::size_t i = 0; i < c.read_first.size(); ++i)
        if (auto key = line.ReadByte()) read += *key;
      EXPECT_EQ(read, c.read_first) << c.what;
      EXPECT_EQ(line.HandOff() != nullptr, !refused) << c.what;
      EXPECT_EQ(std::string(state->incoming.begin(), state->incoming.end()), c.given_back) << c.what;
      if (!refused) continue;
      read.clear();
      while (auto key = line.ReadByte()) read += *key;
      EXPECT_EQ(read, c.read_after) << c.what;
    }
  }
}

// Read a block at a time, the line gives the same keys as a byte at a time: the filter's, never
// the raw bytes beneath; keys given back are read again first.
TEST(GatheredLine, ABlockReadGivesKeysAndKeysGivenBackComeFirst) {
  auto state = std::make_shared<testing::FakeLineState>();
  testing::FakeClock clock;
  GuardedLine line(std::make_unique<testing::FakeLine>(state), clock, 300);
  const std::string typed = "ab\x1b[Acd";
  state->incoming.assign(typed.begin(), typed.end());
  EXPECT_EQ(line.ReadBlock(), "abcd");
  EXPECT_EQ(line.ReadBlock(), "");
  line.Unread("cd");
  EXPECT_EQ(line.ReadByte(), 'c');
  EXPECT_EQ(line.ReadBlock(), "d");
  state->incoming.assign({'x'});
  EXPECT_EQ(line.ReadByte(), 'x');
}

}  // namespace
}  // namespace tardex
