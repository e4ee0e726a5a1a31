#pragma once
// One descriptor of the board's connection, used without waiting yet leaving the board's open file
// as it was: per-call flags on a socket, a second open through /proc for a pty or a pipe.
#include <sys/types.h>

#include <cstddef>
#include <string>

namespace tardex {

class Channel {
 public:
  enum class Result { Done, Again, Gone };

  Channel() = default;
  // `fd` is the board's descriptor; `for_writing` picks the direction of a second open.
  // `error` says why when the channel cannot be used.
  static Channel Attach(int fd, bool for_writing, std::string& error);
  Channel(Channel&& other) noexcept { *this = std::move(other); }
  Channel& operator=(Channel&& other) noexcept;
  ~Channel() { Release(); }

  // What is there now, at most `size` bytes; `got` is 0 unless the result is Done.
  Result Read(char* buf, std::size_t size, std::size_t& got);
  // As much as the other end takes now.
  Result Write(const char* buf, std::size_t size, std::size_t& put);
  // Whether the other end has gone, without reading anything.
  bool HungUp() const;

  int Descriptor() const { return own_fd_; }
  int BoardDescriptor() const { return board_fd_; }
  bool IsSocket() const { return socket_; }
  // Closes what the door opened. The board's descriptor is closed only when `close_board` is
  // set; a socket is never shut down, since the connection is the board's.
  void Release(bool close_board = false);

 private:
  int board_fd_ = -1;
  int own_fd_ = -1;  // the descriptor the door reads or writes: the board's for a socket
  bool socket_ = false;
  bool reopened_ = false;
  int restore_flags_ = -1;  // flags to put back on the board's file, when they had to change
};

}  // namespace tardex
