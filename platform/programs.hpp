#pragma once
#include "platform/devices.hpp"

namespace tardex {

// Starts programs with an argument vector, never through a shell, so nothing in a catalogue or a
// caller file can change what runs.
class ForkRunner : public ProgramRunner {
 public:
  explicit ForkRunner(std::string shell) : shell_(std::move(shell)) {}
  std::optional<std::string> Run(const ProgramCall& call) override;
  std::optional<std::string> RunShell() override;

 private:
  std::string shell_;
};

}  // namespace tardex
