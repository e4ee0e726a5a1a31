#pragma once
// The caller on a socket or on standard I/O: a hang-up (closed, reset, a failed write) reads as a
// lost carrier, and the door only ever closes its own descriptor, since the connection is the board's.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/channel.hpp"
#include "platform/devices.hpp"
#include "platform/give_back_buffer.hpp"
#include "platform/pending_output.hpp"
#include "platform/telnet_codec.hpp"

namespace tardex {

class ProgramRelay;

// Turns Nagle's algorithm off on a TCP socket; what it was before (1 off, 0 on), or -1 when the
// descriptor is no TCP socket.
int SendAtOnceOnTcp(int fd);

class ConnectionLine : public LineToCaller {
 public:
  // The socket whose number the board gave, which may be any number, 0 included.
  static std::unique_ptr<ConnectionLine> OpenSocket(int fd, bool telnet, std::string& error);
  // The board's port, connected to by the door: a board that cannot hand a child its socket
  // listens and waits for its door to call back. `host` is a name or an IPv4 or IPv6 address;
  // every address it has is tried within `seconds` in all. The connection is the door's own, and
  // closing the line ends it: that is how the board learns that its caller is back.
  static std::unique_ptr<ConnectionLine> Connect(const std::string& host, const std::string& port,
                                                 bool telnet, double seconds, std::string& error);
  // Descriptors 0 and 1. A terminal there is put in raw mode until the line is closed.
  static std::unique_ptr<ConnectionLine> OpenStdio(bool telnet, std::string& error);
  ~ConnectionLine() override;

  void Write(std::string_view bytes) override;
  void Flush() override { Push(0); }
  std::size_t Unsent() const override { return unsent_.Size(); }
  std::optional<char> ReadByte() override;
  std::string ReadBlock() override;
  void Unread(std::string_view bytes) override;
  bool CarrierPresent() override;
  void Close() override;
  int Descriptor() const override { return in_.Descriptor(); }
  int OutputDescriptor() const override { return out_.Descriptor(); }
  std::unique_ptr<LineHandOff> HandOff() override;

  // How long a protocol program may send and receive nothing at all before the caller counts
  // as gone: the inactivity limit, as for a caller who stops typing.
  void SetProgramIdleLimit(double seconds) { program_idle_limit_ = seconds; }

  // For the relay: the line's two channels, raw, and its codec (nullptr on a raw line).
  Channel& In() { return in_; }
  Channel& Out() { return out_; }
  TelnetCodec* Codec() { return codec_ ? &*codec_ : nullptr; }
  // What the caller sent and the door has not read yet, taken off the line.
  std::string TakeUnread();
  void MarkHungUp() { hung_up_ = true; }

 private:
  class RelayedHandOff;

  ConnectionLine(Channel in, Channel out, bool telnet, bool close_board);
  void Fill();
  // Queues bytes already in wire form and sends what the line takes within `wait` seconds.
  void Queue(std::string_view wire, double wait);
  void Push(double wait);
  PendingOutput::WriteSome Writer();
  // A program needs the door in between unless it can be handed a plain terminal.
  bool ProgramNeedsRelay() const;

  Channel in_;
  Channel out_;
  std::optional<TelnetCodec> codec_;
  bool close_board_;
  bool socket_shared_ = false;      // one socket both ways: a single descriptor to close
  std::vector<int> raw_terminals_;  // put in raw mode, put back on close
  // The board's TCP sockets and whether Nagle's algorithm was off on each (1) or on (0) before
  // the door turned it off; -1 for a descriptor that is no TCP socket.
  std::vector<std::pair<int, int>> board_nodelay_;
  bool one_terminal_ = false;  // standard input and output are one terminal
  bool hung_up_ = false;
  bool closed_ = false;
  GiveBackBuffer unread_;  // read, not yet taken by the door
  PendingOutput unsent_;
  std::unique_ptr<ProgramRelay> relay_;
  double program_idle_limit_ = 5 * 60;
};

}  // namespace tardex
