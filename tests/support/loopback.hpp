#pragma once
// A caller on a real TCP connection over loopback, for the tests of the lines that serve one.
#include <cstddef>
#include <string>

namespace tardex::testing {

// What the door's telnet line sends first: WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY,
// DO BINARY, DO NAWS.
inline const std::string kTelnetGreeting("\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00\xff\xfd\x1f", 15);

// A connected pair over loopback: `door` is what a board would hand over (the line that takes it
// closes it), `caller` the client, closed with the pair.
struct LoopbackConnection {
  LoopbackConnection();
  ~LoopbackConnection();
  LoopbackConnection(const LoopbackConnection&) = delete;
  LoopbackConnection& operator=(const LoopbackConnection&) = delete;

  // Everything the caller has been sent, waiting up to a second for the first byte.
  std::string CallerReads();
  // Exactly `count` bytes from the caller's side, or what came within a few seconds.
  std::string CallerTakes(std::size_t count);
  void CallerSends(const std::string& bytes);
  // The caller closes the connection.
  void CallerHangsUp();

  int door = -1;
  int caller = -1;
};

}  // namespace tardex::testing
