#pragma once
// The caller's line as the door uses it, whatever kind of line lies beneath. Input goes through
// the line filter: what the caller's transfer program leaves behind and what the terminal sends
// for cursor and function keys never reach the door as keys, and a receiver still waiting for
// the sender's "OO" is given it. Output that the line stops taking is timed: a line that has
// taken nothing for the stall limit reports its carrier lost, so the session ends as after a
// hang-up instead of hanging on a caller who is gone. What the door writes is gathered here and
// handed on in one piece at each flush (a screen is one write, not one per line of it).
#include <cstdint>
#include <memory>
#include <string>

#include "platform/devices.hpp"
#include "platform/line_filter.hpp"

namespace tardex {

class GuardedLine final : public SerialLine {
 public:
  GuardedLine(std::unique_ptr<SerialLine> line, Clock& clock, double stall_limit_seconds);

  // Bytes the caller sent that were read before this line was in place (while the terminal was
  // asked its character set): they come first, through the filter like every other byte.
  void PutBack(std::string_view bytes);

  void Write(std::string_view bytes) override;
  void Flush() override;
  std::optional<char> ReadByte() override;
  bool CarrierPresent() override;
  void DiscardInput() override;
  void Close() override;
  int Descriptor() const override;
  int OutputDescriptor() const override { return line_->OutputDescriptor(); }
  std::size_t Unsent() const override;
  void SendUnsent() override;
  int OpenForProgram() override;
  ProgramLink* Relay() override;
  void TransferEnded(bool zmodem) override;

 private:
  void NoteProgress();
  void SendAtOnce(std::string_view bytes);

  std::unique_ptr<SerialLine> line_;
  std::string gathered_;  // written, not yet handed to the line below
  Clock& clock_;
  double stall_limit_;
  LineFilter filter_;
  std::string keys_;  // filtered, not yet read
  std::size_t next_ = 0;
  std::uint64_t given_ = 0;  // bytes handed to the line below so far
  std::uint64_t taken_ = 0;  // of those, what it had taken when last looked at
  double last_progress_ = 0;
};

}  // namespace tardex
