/*
 * Gives non-blocking reads and writes on a descriptor inherited from the board, without leaving
 * the board's own file flags changed. Attach picks one of three ways: a socket is used as it is
 * with per-call flags, another file is opened a second time, and failing that the board's
 * descriptor is borrowed. Read, Write and HungUp then work on own_fd_, and Release undoes
 * whichever way was taken.
 */
#include "platform/channel.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace tardex {

namespace {

bool GoneAfter(int error) { return error != EAGAIN && error != EWOULDBLOCK && error != EINTR; }

}  // namespace

Channel Channel::Attach(int fd, bool for_writing, std::string& error) {
  Channel c;
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    error = "descriptor " + std::to_string(fd) + ": " + std::strerror(errno);
    return c;
  }
  c.board_fd_ = fd;
  if (S_ISSOCK(st.st_mode)) {
    c.socket_ = true;
    c.own_fd_ = fd;
    return c;
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd);
  const int flags = (for_writing ? O_WRONLY : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  // The second open has its own status flags, so O_NONBLOCK here does not reach processes sharing
  // the board's descriptor.
  c.own_fd_ = ::open(path.c_str(), flags);
  if (c.own_fd_ >= 0) {
    c.reopened_ = true;
    return c;
  }
  // No second open (no /proc): borrow the board's file and give its flags back at the end.
  c.restore_flags_ = ::fcntl(fd, F_GETFL);
  if (c.restore_flags_ < 0 || ::fcntl(fd, F_SETFL, c.restore_flags_ | O_NONBLOCK) != 0) {
    error = "descriptor " + std::to_string(fd) + ": " + std::strerror(errno);
    c.board_fd_ = -1;
    return c;
  }
  c.own_fd_ = fd;
  return c;
}

Channel& Channel::operator=(Channel&& other) noexcept {
  if (this != &other) {
    // What this channel holds goes first, or its descriptor would leak and borrowed flags stay
    // changed. The source is left at -1, so releasing it later closes nothing twice.
    Release();
    board_fd_ = std::exchange(other.board_fd_, -1);
    own_fd_ = std::exchange(other.own_fd_, -1);
    socket_ = other.socket_;
    reopened_ = std::exchange(other.reopened_, false);
    restore_flags_ = std::exchange(other.restore_flags_, -1);
  }
  return *this;
}

Channel::Result Channel::Read(char* buf, std::size_t size, std::size_t& got) {
  got = 0;
  if (own_fd_ < 0) return Result::Gone;
  while (true) {
    // A size of 0 would return 0 and read as Gone.
    const ssize_t n = socket_ ? ::recv(own_fd_, buf, size, MSG_DONTWAIT) : ::read(own_fd_, buf, size);
    if (n > 0) {
      got = static_cast<std::size_t>(n);
      return Result::Done;
    }
    if (n == 0) return Result::Gone;  // the caller closed the connection
    if (errno == EINTR) continue;
    return GoneAfter(errno) ? Result::Gone : Result::Again;
  }
}

Channel::Result Channel::Write(const char* buf, std::size_t size, std::size_t& put) {
  put = 0;
  if (own_fd_ < 0) return Result::Gone;
  while (true) {
    // MSG_NOSIGNAL: a caller who has hung up is a failed write, never a SIGPIPE.
    const ssize_t n =
        socket_ ? ::send(own_fd_, buf, size, MSG_DONTWAIT | MSG_NOSIGNAL) : ::write(own_fd_, buf, size);
    // May be short: with 100 of 4096 bytes taken, put is 100 and the rest is still to send.
    if (n >= 0) {
      put = static_cast<std::size_t>(n);
      return Result::Done;
    }
    if (errno == EINTR) continue;
    return GoneAfter(errno) ? Result::Gone : Result::Again;
  }
}

bool Channel::HungUp() const {
  if (own_fd_ < 0) return true;
  // POLLHUP, POLLERR and POLLNVAL are reported unasked; POLLRDHUP must be requested.
  pollfd p{own_fd_, static_cast<short>(socket_ ? POLLRDHUP : 0), 0};
  if (::poll(&p, 1, 0) <= 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
}

void Channel::Release(bool close_board) {
  if (reopened_) ::close(own_fd_);
  // Must precede the close below, which would invalidate the descriptor.
  if (restore_flags_ >= 0) ::fcntl(board_fd_, F_SETFL, restore_flags_);
  if (close_board && board_fd_ >= 0) ::close(board_fd_);
  board_fd_ = own_fd_ = -1;
  reopened_ = false;
  restore_flags_ = -1;
}

}  // namespace tardex
