// The bytes a line has not taken yet, on a real pipe whose reader stops reading.
#include "platform/pending_output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>

namespace tardex {
namespace {

class FullPipe : public ::testing::Test {
 protected:
  void SetUp() override {
    // As in the door: a reader that has gone is a failed write, not a signal.
    ::signal(SIGPIPE, SIG_IGN);
    ASSERT_EQ(::pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0);
    capacity_ = ::fcntl(fds_[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity_, 0);
  }
  void TearDown() override {
    for (int fd : fds_)
      if (fd >= 0) ::close(fd);
  }

  PendingOutput::WriteSome Writer() {
    return [this](const char* bytes, std::size_t size, std::size_t& put) {
      const ssize_t n = ::write(fds_[1], bytes, size);
      if (n >= 0) {
        put = static_cast<std::size_t>(n);
        return n > 0 ? PendingOutput::Step::Took : PendingOutput::Step::Full;
      }
      return errno == EAGAIN ? PendingOutput::Step::Full : PendingOutput::Step::Gone;
    };
  }

  std::string ReadAll() {
    std::string got;
    char buf[65536];
    for (ssize_t n; (n = ::read(fds_[0], buf, sizeof buf)) > 0;) got.append(buf, static_cast<std::size_t>(n));
    return got;
  }

  // Bytes no two places of which look alike, so that a lost or repeated piece shows.
  static std::string Numbered(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < size; ++i) bytes += std::to_string(i) + ',';
    bytes.resize(size);
    return bytes;
  }

  int fds_[2] = {-1, -1};
  int capacity_ = 0;
};

TEST_F(FullPipe, WhatTheLineCannotTakeWaitsAndGoesOutInOrderOnceItHasRoom) {
  PendingOutput pending;
  const std::string bytes = Numbered(static_cast<std::size_t>(capacity_) * 3);
  std::string got;
  pending.Add(bytes.substr(0, bytes.size() / 2));
  ASSERT_TRUE(pending.Push(fds_[1], 0, Writer()));
  EXPECT_GT(pending.Size(), 0u);  // the pipe is full and the door did not wait for it
  pending.Add(bytes.substr(bytes.size() / 2));
  while (pending.Size() > 0) {
    got += ReadAll();
    ASSERT_TRUE(pending.Push(fds_[1], 0, Writer()));
  }
  got += ReadAll();
  EXPECT_EQ(got, bytes);
}

TEST_F(FullPipe, ALineThatHasGoneDropsWhatWasWaiting) {
  PendingOutput pending;
  pending.Add(Numbered(static_cast<std::size_t>(capacity_) * 2));
  ASSERT_TRUE(pending.Push(fds_[1], 0, Writer()));
  ::close(fds_[0]);
  fds_[0] = -1;
  EXPECT_FALSE(pending.Push(fds_[1], 0, Writer()));
  EXPECT_EQ(pending.Size(), 0u);
}

TEST_F(FullPipe, TheLastWordsGiveUpOnALineThatTakesNothing) {
  PendingOutput pending;
  pending.Add(Numbered(static_cast<std::size_t>(capacity_) + 100));
  // Each wait is short and nothing drains the pipe: the first wait without progress ends it, long
  // before the ten minutes allowed in all.
  EXPECT_TRUE(pending.PushLastWords(fds_[1], 0.01, 600, Writer()));
  EXPECT_EQ(pending.Size(), 100u);
}

// Both pushes of a line that keeps its own hang-up: a line found gone is marked so, and a line
// marked so is sent nothing more.
TEST_F(FullPipe, ALineFoundGoneIsMarkedAndSentNothingMore) {
  const struct {
    const char* what;
    std::function<void(PendingOutput&, int, const PendingOutput::WriteSome&, bool&)> push;
  } pushes[] = {
      {"a write", [](PendingOutput& p, int fd, const PendingOutput::WriteSome& w,
                     bool& hung_up) { p.PushOrHangUp(fd, 0, w, hung_up); }},
      {"the last words", [](PendingOutput& p, int fd, const PendingOutput::WriteSome& w,
                            bool& hung_up) { p.PushLastWordsOrHangUp(fd, w, hung_up); }},
  };
  for (const auto& push : pushes) {
    PendingOutput pending;
    bool hung_up = true;
    pending.Add("late");
    push.push(pending, fds_[1], Writer(), hung_up);
    EXPECT_TRUE(hung_up) << push.what;
    EXPECT_EQ(ReadAll(), "") << push.what;

    hung_up = false;
    push.push(pending, fds_[1], Writer(), hung_up);
    EXPECT_FALSE(hung_up) << push.what;
    EXPECT_EQ(ReadAll(), "late") << push.what;
  }
  ::close(fds_[0]);
  fds_[0] = -1;
  for (const auto& push : pushes) {
    PendingOutput pending;
    bool hung_up = false;
    pending.Add("lost");
    push.push(pending, fds_[1], Writer(), hung_up);
    EXPECT_TRUE(hung_up) << push.what;
    EXPECT_EQ(pending.Size(), 0u) << push.what;
  }
}

}  // namespace
}  // namespace tardex
