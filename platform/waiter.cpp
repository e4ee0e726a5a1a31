#include "platform/waiter.hpp"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cmath>

namespace tardex {

void PollWaiter::WaitForInput(double until, const SerialLine* line) {
  pollfd fds[2];
  int count = 0;
  if (console_.KeyboardDescriptor() >= 0) fds[count++] = pollfd{console_.KeyboardDescriptor(), POLLIN, 0};
  if (line && line->Descriptor() >= 0) fds[count++] = pollfd{line->Descriptor(), POLLIN, 0};
  const double left = until - clock_.Now();
  if (left <= 0) return;
  const int timeout_ms = static_cast<int>(std::ceil(left * 1000));
  ::poll(fds, static_cast<nfds_t>(count), timeout_ms);
}

void PollWaiter::Sleep(double until) {
  while (true) {
    const double left = until - clock_.Now();
    if (left <= 0) return;
    timespec ts{static_cast<time_t>(left), static_cast<long>((left - std::floor(left)) * 1e9)};
    if (::nanosleep(&ts, nullptr) == 0) return;
    if (errno != EINTR) return;
  }
}

}  // namespace tardex
