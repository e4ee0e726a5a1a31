#include "platform/waiter.hpp"

#include <poll.h>
#include <time.h>

#include <cerrno>
#include <cmath>

#include "platform/signals.hpp"

namespace tardex {

namespace {

// The signal wakes the wait it comes in; once it is known, later waits sleep as usual, so that a
// loop on its way to the door's end spins nowhere.
void WakeOnEndSignal(pollfd* fds, nfds_t& count) {
  if (EndSignalDescriptor() >= 0 && !EndRequested()) fds[count++] = pollfd{EndSignalDescriptor(), POLLIN, 0};
}

}  // namespace

int PollWaiter::TimeoutMs(double until) const {
  const double left = until - clock_.Now();
  return left <= 0 ? 0 : static_cast<int>(std::ceil(left * 1000));
}

// Output the line has not taken yet wakes the door as soon as the line has room for it.
// So does a sysop's screen with output waiting, or owed a redraw after a stall.
void PollWaiter::WaitForInput(double until, const LineToCaller* line) {
  pollfd fds[5];
  nfds_t count = 0;
  console_.SendUnsent();
  if (console_.KeyboardDescriptor() >= 0) fds[count++] = pollfd{console_.KeyboardDescriptor(), POLLIN, 0};
  if (console_.ScreenDescriptorToWatch() >= 0)
    fds[count++] = pollfd{console_.ScreenDescriptorToWatch(), POLLOUT, 0};
  if (line && line->Descriptor() >= 0) fds[count++] = pollfd{line->Descriptor(), POLLIN, 0};
  if (line && line->Unsent() > 0 && line->OutputDescriptor() >= 0) {
    if (line->OutputDescriptor() == line->Descriptor())
      fds[count - 1].events |= POLLOUT;
    else
      fds[count++] = pollfd{line->OutputDescriptor(), POLLOUT, 0};
  }
  WakeOnEndSignal(fds, count);
  const int timeout_ms = TimeoutMs(until);
  if (timeout_ms <= 0) return;
  const int stall_ms = console_.MsUntilStall();
  ::poll(fds, count, stall_ms >= 0 && stall_ms < timeout_ms ? stall_ms : timeout_ms);
}

void PollWaiter::WaitForRoom(double until, const LineToCaller& line) {
  pollfd fds[2];
  nfds_t count = 0;
  if (line.OutputDescriptor() >= 0) fds[count++] = pollfd{line.OutputDescriptor(), POLLOUT, 0};
  WakeOnEndSignal(fds, count);
  const int timeout_ms = TimeoutMs(until);
  if (timeout_ms <= 0) return;
  ::poll(fds, count, timeout_ms);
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

bool PollWaiter::EndRequested() const { return tardex::EndRequested(); }

}  // namespace tardex
