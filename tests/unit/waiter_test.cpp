// The door's waits on the real descriptors: output the line has not taken wakes the door as soon
// as the descriptor it leaves by has room, also when the caller's bytes come in by another one.
#include "platform/waiter.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/clock.hpp"
#include "platform/console.hpp"

namespace tardex {
namespace {

// Standard I/O on two pipes: nothing to read on the one, room to write on the other.
class TwoPipeLine final : public LineToCaller {
 public:
  TwoPipeLine() {
    EXPECT_EQ(::pipe(in_), 0);
    EXPECT_EQ(::pipe(out_), 0);
  }
  ~TwoPipeLine() override {
    for (int fd : {in_[0], in_[1], out_[0], out_[1]}) ::close(fd);
  }
  void Write(std::string_view) override {}
  void Flush() override {}
  std::optional<char> ReadByte() override { return std::nullopt; }
  std::string ReadBlock() override { return {}; }
  void Unread(std::string_view) override {}
  bool CarrierPresent() override { return true; }
  void Close() override {}
  int Descriptor() const override { return in_[0]; }
  int OutputDescriptor() const override { return out_[1]; }
  std::size_t Unsent() const override { return 1; }
  std::unique_ptr<LineHandOff> HandOff() override { return nullptr; }

 private:
  int in_[2];
  int out_[2];
};

TEST(PollWaiter, UnsentOutputWakesTheWaitWhenItsOwnDescriptorHasRoom) {
  TerminalConsole console(-1, -1);
  SystemClock clock;
  PollWaiter waiter(console, clock);
  TwoPipeLine line;
  // Watching the caller's input for room would sleep to the deadline.
  const double until = clock.Now() + 60;
  waiter.WaitForRoom(until, line);
  EXPECT_LT(clock.Now(), until);
  waiter.WaitForInput(until, &line);
  EXPECT_LT(clock.Now(), until);
}

}  // namespace
}  // namespace tardex
