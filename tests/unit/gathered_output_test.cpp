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

}  // namespace
}  // namespace tardex
