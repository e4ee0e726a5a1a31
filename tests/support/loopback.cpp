/*
 * Connects two TCP sockets within one process, so a test can play the caller against a line
 * serving the other end. The constructor needs its listener only until both ends exist. Nothing
 * here closes `door`; its taker does.
 */
#include "tests/support/loopback.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

namespace tardex::testing {

LoopbackConnection::LoopbackConnection() {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), length), 0);
  EXPECT_EQ(::listen(listener, 1), 0);
  // The port was left at zero, so the system chose one; connect needs it.
  EXPECT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  caller = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  EXPECT_EQ(::connect(caller, reinterpret_cast<sockaddr*>(&address), length), 0);
  door = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
  ::close(listener);
}

LoopbackConnection::~LoopbackConnection() { CallerHangsUp(); }

std::string LoopbackConnection::CallerReads() {
  std::string got;
  pollfd p{caller, POLLIN, 0};
  // Once bytes arrive, 50 ms of silence ends the reading.
  for (int wait = 1000; ::poll(&p, 1, wait) > 0; wait = 50) {
    char buf[4096];
    const ssize_t n = ::read(caller, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

std::string LoopbackConnection::CallerTakes(std::size_t count) {
  std::string got;
  pollfd p{caller, POLLIN, 0};
  while (got.size() < count && ::poll(&p, 1, 5000) > 0) {
    char buf[65536];
    // Never asks for more than is missing, so surplus bytes stay for the next read.
    const ssize_t n = ::read(caller, buf, std::min(sizeof buf, count - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<std::size_t>(n));
  }
  return got;
}

void LoopbackConnection::CallerSends(const std::string& bytes) {
  ASSERT_EQ(::write(caller, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

void LoopbackConnection::CallerHangsUp() {
  if (caller >= 0) ::close(caller);
  // Keeps the destructor from closing the descriptor number again.
  caller = -1;
}

}  // namespace tardex::testing
