#pragma once
// A protocol program on a connection reads a raw pseudo-terminal and writes a pipe, and the door
// carries the bytes across with telnet's escapes: raw 0xFF on a telnet socket reads as a command,
// a batch file must find a terminal on its input, and a pipe keeps a download at full speed.
#include <memory>
#include <string>
#include <vector>

#include "platform/connection_line.hpp"
#include "platform/devices.hpp"

namespace tardex {

class ProgramRelay : public ProgramLink {
 public:
  // A terminal and a pipe for a program on `line`; nullptr with `error` when there are none.
  static std::unique_ptr<ProgramRelay> Open(ConnectionLine& line, std::string& error);
  ~ProgramRelay() override;

  // The program's standard input, handed over: whoever takes it closes it.
  int TakeProgramInput();
  // The program's standard output; the relay keeps it until ProgramStarted.
  int ProgramOutput() const override { return pipe_in_; }
  void ProgramStarted() override;

  void AddWaits(std::vector<pollfd>& fds) const override;
  bool Carry() override;

  enum class State { Running, CallerGone, ProgramDone };
  // Carries across whatever can go now, without waiting.
  State Pump();
  // Once the program has ended: what it left in the pipe still goes to the caller.
  void Drain();
  // When bytes last crossed, either way, in seconds of the monotonic clock.
  double LastTraffic() const { return last_traffic_; }

 private:
  ProgramRelay(ConnectionLine& line, int master, int slave, int pipe_out, int pipe_in);
  bool FromCaller();
  bool ToProgram();
  bool NoOneReadsTheTerminal() const;
  bool FromProgram();
  bool ToCaller();

  ConnectionLine& line_;
  TelnetCodec* codec_;
  int master_;    // the door's end of the program's terminal
  int slave_;     // the program's end, until taken
  int pipe_out_;  // what the program writes, the door reads here
  int pipe_in_;   // the program's end of the pipe, until it has started
  std::string to_program_;
  std::size_t to_program_done_ = 0;
  std::string to_caller_;
  std::size_t to_caller_done_ = 0;
  State state_ = State::Running;
  double last_traffic_ = 0;
};

}  // namespace tardex
