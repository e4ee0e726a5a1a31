/*
 * Both functions share one loop that writes until nothing is left or an error or stall stops it.
 */
#include "platform/write_fully.hpp"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

namespace tardex {

namespace {

// The one write-all loop; `offset` below 0 writes at the descriptor's position.
bool WriteAll(int fd, std::string_view bytes, int stall_ms, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = offset < 0 ? ::write(fd, bytes.data(), bytes.size())
                                 : ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      // pwrite leaves the descriptor's position alone, so the offset advances here: 4 bytes
      // written at 100 continue at 104.
      if (offset >= 0) offset += n;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      int ready;
      do {
        // The limit applies to each wait, not to the whole text.
        ready = ::poll(&p, 1, stall_ms);
      } while (ready < 0 && errno == EINTR);
      if (ready == 0) errno = ETIMEDOUT;
      if (ready <= 0) return false;
      continue;
    }
    // Zero bytes written sets no errno, but a false result promises one.
    if (n == 0) errno = EIO;
    return false;
  }
  return true;
}

}  // namespace

bool WriteFully(int fd, std::string_view bytes, int stall_ms) { return WriteAll(fd, bytes, stall_ms, -1); }

// With a stall of 0, poll returns at once instead of waiting.
bool WriteFullyAt(int fd, off_t offset, std::string_view bytes) { return WriteAll(fd, bytes, 0, offset); }

}  // namespace tardex
