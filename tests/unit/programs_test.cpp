// Programs the door runs, run for real: what they inherit, their process group, and how the
// door ends them.
#include "platform/programs.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace tardex {
namespace {

// Runs `script` with /bin/sh, its output caught in a pipe.
struct Caught {
  std::optional<std::string> failure;
  std::string output;
};

Caught RunScript(const std::string& script, std::function<bool()> keep_running = nullptr) {
  int out[2];
  EXPECT_EQ(::pipe(out), 0);
  ProgramCall call;
  call.Argv = {"/bin/sh", "-c", script};
  call.StdoutFd = out[1];
  call.KeepRunning = std::move(keep_running);
  ForkRunner runner("/bin/sh");
  Caught caught;
  caught.failure = runner.Run(call);
  ::close(out[1]);
  char buf[4096];
  ssize_t n;
  while ((n = ::read(out[0], buf, sizeof buf)) > 0) caught.output.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  return caught;
}

// Still running: there, and not a zombie waiting for its parent.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const auto close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// The door's screen as the runner hands it what a program writes there.
class ScreenOfRecord : public LocalConsole {
 public:
  void Write(std::string_view) override {}
  void WriteOutside(std::string_view) override {}
  void WriteProgramOutput(std::string_view bytes) override { shown += bytes; }
  std::optional<Key> ReadKey() override { return std::nullopt; }
  void Suspend() override {}
  void Resume() override {}
  void Flush() override { ++flushes; }

  std::string shown;
  int flushes = 0;
};

// What a program writes to the door's own output and error reaches the screen through the door,
// all of it, far more than a pipe holds; what it writes elsewhere does not. The door's error output
// is the screen here (the console writes to descriptor 2).
TEST(ForkRunner, AProgramsScreenOutputComesThroughTheDoor) {
  ScreenOfRecord screen;
  ForkRunner runner("/bin/sh", 0, 2, &screen);
  ProgramCall call;
  call.Argv = {"/bin/sh", "-c",
               "i=0; while [ $i -lt 3000 ]; do echo \"out $i of the program\"; echo \"err $i\" >&2; "
               "i=$((i + 1)); done"};
  EXPECT_FALSE(runner.Run(call));
  EXPECT_NE(screen.shown.find("out 2999 of the program\n"), std::string::npos);
  EXPECT_NE(screen.shown.find("err 2999\n"), std::string::npos);
  EXPECT_EQ(screen.shown.size(), 3000 * std::string("out N of the program\nerr N\n").size() +
                                     2 * (10 * 0 + 90 * 1 + 900 * 2 + 2000 * 3));
  EXPECT_GT(screen.flushes, 0);

  screen.shown.clear();
  call.Argv = {"/bin/sh", "-c", "echo gone >&2"};
  call.StdoutToNull = true;
  call.StderrFd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  EXPECT_FALSE(runner.Run(call));
  ::close(call.StderrFd);
  EXPECT_EQ(screen.shown, "");
}

// A board that keeps the door's error output in its log keeps the programs' there too: only the
// door's own output is the screen.
TEST(ForkRunner, AProgramsErrorOutputStaysInTheBoardsLog) {
  char path[] = "/tmp/tardex-board-log-XXXXXX";
  const int log = ::mkstemp(path);
  ASSERT_GE(log, 0);
  int screen_fds[2];
  ASSERT_EQ(::pipe2(screen_fds, O_CLOEXEC), 0);
  const int saved = ::dup(2);
  ::dup2(log, 2);
  ScreenOfRecord screen;
  ForkRunner runner("/bin/sh", 0, screen_fds[1], &screen);
  ProgramCall call;
  call.Argv = {"/bin/sh", "-c", "echo shown; echo logged >&2"};
  const auto failure = runner.Run(call);
  ::dup2(saved, 2);
  ::close(saved);
  EXPECT_FALSE(failure);
  EXPECT_EQ(screen.shown, "shown\n");
  std::ifstream in(path);
  std::stringstream logged;
  logged << in.rdbuf();
  EXPECT_EQ(logged.str(), "logged\n");
  ::close(log);
  ::unlink(path);
  ::close(screen_fds[0]);
  ::close(screen_fds[1]);
}

TEST(ForkRunner, AProgramGetsStandardInputOutputAndErrorOnly) {
  // Descriptors the door holds open, as its line and files are.
  const int held = ::open("/dev/null", O_RDONLY);
  const int held_too = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 3);
  const Caught caught = RunScript("ls /proc/$$/fd");
  EXPECT_FALSE(caught.failure);
  EXPECT_EQ(caught.output, "0\n1\n2\n");
  ::close(held);
  ::close(held_too);
}

TEST(ForkRunner, AProgramRunsInAProcessGroupOfItsOwn) {
  const Caught caught = RunScript("cut -d' ' -f5 /proc/$$/stat; echo $$");
  std::istringstream lines(caught.output);
  pid_t group = 0, pid = 0;
  lines >> group >> pid;
  EXPECT_EQ(group, pid);
  EXPECT_NE(group, ::getpgrp());
}

TEST(ForkRunner, AWatchThatSaysStopEndsTheWholeGroup) {
  int asked = 0;
  const Caught caught = RunScript("sleep 600 & echo $!; sleep 600", [&] { return ++asked < 2; });
  EXPECT_EQ(asked, 2);
  const pid_t sleeper = std::stoi(caught.output);
  EXPECT_FALSE(Running(sleeper));
}

TEST(ForkRunner, WhatAProgramLeavesRunningInItsGroupEndsWithIt) {
  const Caught caught = RunScript("sleep 600 & echo $!");
  const pid_t sleeper = std::stoi(caught.output);
  EXPECT_FALSE(Running(sleeper));
}

TEST(ForkRunner, AProgramThatCannotStartSaysWhy) {
  ProgramCall call;
  call.Argv = {"/no/such/program"};
  int status = -7;
  call.WaitStatus = &status;
  ForkRunner runner("/bin/sh");
  const auto failure = runner.Run(call);
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("/no/such/program"), std::string::npos);
  EXPECT_EQ(status, -7);  // it never ran, so it has no status
}

// How a program that ran ended: its exit status, or the signal that ended it.
TEST(ForkRunner, AProgramThatRanLeavesHowItEnded) {
  const struct {
    const char* script;
    bool exited;
    int code;  // the exit status, or the signal
  } cases[] = {{"exit 0", true, 0}, {"exit 3", true, 3}, {"kill -9 $$", false, 9}};
  for (const auto& c : cases) {
    ProgramCall call;
    call.Argv = {"/bin/sh", "-c", c.script};
    int status = -1;
    call.WaitStatus = &status;
    ForkRunner runner("/bin/sh");
    EXPECT_FALSE(runner.Run(call)) << c.script;
    EXPECT_EQ(WIFEXITED(status), c.exited) << c.script;
    EXPECT_EQ(c.exited ? WEXITSTATUS(status) : WTERMSIG(status), c.code) << c.script;
  }
}

}  // namespace
}  // namespace tardex
