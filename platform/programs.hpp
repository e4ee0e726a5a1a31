#pragma once
#include "platform/devices.hpp"

namespace tardex {

// Starts programs with an argument vector, never through a shell, so nothing in a catalogue or a
// caller file can change what runs.
class ForkRunner : public ProgramRunner {
 public:
  // The sysop's shell runs on the console's descriptors; a door without a console has no shell.
  // With `screen`, what a program writes to the door's own standard output and error comes
  // through a pipe the door reads and shows there, the way it writes its own output: a screen
  // that nobody reads never stops the program, nor with it the caller's transfer.
  explicit ForkRunner(std::string shell, int console_in = 0, int console_out = 1,
                      LocalConsole* screen = nullptr)
      : shell_(std::move(shell)), console_in_(console_in), console_out_(console_out), screen_(screen) {}
  std::optional<std::string> Run(const ProgramCall& call) override;
  std::optional<std::string> RunShell() override;

 private:
  std::string shell_;
  int console_in_;
  int console_out_;
  LocalConsole* screen_;
};

}  // namespace tardex
