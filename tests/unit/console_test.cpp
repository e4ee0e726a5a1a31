// The sysop's terminal as the door writes to it.
#include "platform/console.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace tardex {
namespace {

// Another program can leave the terminal non-blocking; a screen that is slow to take its output
// then answers "try again", and nothing of what the door writes may be lost for that.
TEST(TerminalConsole, AFullNonBlockingScreenIsWaitedForNotSkipped) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
  ::fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096);
  ASSERT_EQ(::fcntl(pipe_fds[1], F_SETFL, ::fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK), 0);
  const int keyboard = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  std::string shown;
  std::thread screen([&] {
    char buf[1024];
    ssize_t n;
    while ((n = ::read(pipe_fds[0], buf, sizeof buf)) > 0) shown.append(buf, static_cast<std::size_t>(n));
  });
  std::string written;
  {
    TerminalConsole console(keyboard, pipe_fds[1]);
    for (int i = 0; i < 2000; ++i) {
      const std::string line = "line " + std::to_string(i) + " of the screen\r\n";
      console.Write(line);
      written += line;
    }
  }
  ::close(pipe_fds[1]);
  screen.join();
  ::close(pipe_fds[0]);
  ::close(keyboard);
  EXPECT_EQ(shown.size(), written.size());
  EXPECT_TRUE(shown == written);
}

// A door started without a local screen (a board's --stdio door with no --console) has nothing to
// show and nothing to miss: no stall is noted for it.
TEST(TerminalConsole, NoScreenIsNoStall) {
  TerminalConsole console(-1, -1);
  bool noted = false;
  console.OnStall([&noted](const std::string&) { noted = true; });
  console.Write("TAPE D/L\r\n");
  console.Flush();
  console.Write("Leaving\r\n");
  console.Flush();
  EXPECT_FALSE(noted);
}

}  // namespace
}  // namespace tardex
