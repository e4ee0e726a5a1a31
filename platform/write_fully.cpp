#include "platform/write_fully.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tardex {

bool WriteFully(int fd, std::string_view bytes, int stall_ms) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      int ready;
      do {
        ready = ::poll(&p, 1, stall_ms);
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) errno = ETIMEDOUT;
      if (ready <= 0) return false;
      continue;
    }
    if (n == 0) errno = EIO;
    return false;
  }
  return true;
}

}  // namespace tardex
