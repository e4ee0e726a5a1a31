#include "platform/pending_output.hpp"

#include <poll.h>

#include "platform/clock.hpp"

namespace tardex {

bool PendingOutput::Push(int fd, double wait, const WriteSome& write) {
  // The lines push whenever the door waits or writes: with nothing queued that costs no clock reading.
  if (Size() == 0) return true;
  const double give_up = MonotonicSeconds() + wait;
  bool gone = false;
  while (!gone && sent_ < bytes_.size()) {
    std::size_t put = 0;
    const Step step = write(bytes_.data() + sent_, bytes_.size() - sent_, put);
    sent_ += put;
    if (step == Step::Gone) {
      gone = true;
    } else if (step == Step::Full) {
      const double left = give_up - MonotonicSeconds();
      if (left <= 0) break;
      pollfd p{fd, POLLOUT, 0};
      ::poll(&p, 1, static_cast<int>(left * 1000) + 1);
      if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) gone = true;
    }
  }
  // A long queue is moved up once the front half of it has gone, not after every write.
  if (sent_ == bytes_.size() || gone) {
    bytes_.clear();
    sent_ = 0;
  } else if (sent_ > 4096 && sent_ * 2 > bytes_.size()) {
    bytes_.erase(0, sent_);
    sent_ = 0;
  }
  return !gone;
}

bool PendingOutput::PushLastWords(int fd, double each_wait, double most, const WriteSome& write) {
  const double give_up = MonotonicSeconds() + most;
  std::size_t left = Size();
  while (left > 0 && MonotonicSeconds() < give_up) {
    if (!Push(fd, each_wait, write)) return false;
    if (Size() == left) break;
    left = Size();
  }
  return true;
}

void PendingOutput::PushOrHangUp(int fd, double wait, const WriteSome& write, bool& hung_up) {
  if (!hung_up && !Push(fd, wait, write)) hung_up = true;
}

void PendingOutput::PushLastWordsOrHangUp(int fd, const WriteSome& write, bool& hung_up) {
  if (!hung_up && !PushLastWords(fd, kWriteWait, kCloseWait, write)) hung_up = true;
}

}  // namespace tardex
