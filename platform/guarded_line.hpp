#pragma once
// The caller's line as the door uses it: input through the line filter, output gathered and
// handed on at each flush, and a line that takes nothing for the stall limit reads as a hang-up.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/forwarding_line.hpp"
#include "platform/line_filter.hpp"

namespace tardex {

class GuardedLine final : public ForwardingLine {
 public:
  GuardedLine(std::unique_ptr<LineToCaller> line, Clock& clock, double stall_limit_seconds);

  // Bytes the caller sent that were read before this line was in place (while the terminal was
  // asked its character set): they come first, through the filter like every other byte.
  void PutBack(std::string_view bytes);

  void Write(std::string_view bytes) override;
  void Flush() override;
  std::size_t Unsent() const override;
  std::optional<char> ReadByte() override;
  bool CarrierPresent() override;
  void DiscardInput() override;
  void Close() override;
  std::unique_ptr<LineHandOff> HandOff() override;

 private:
  class GuardedHandOff;

  void NoteProgress();
  void HandOn(const std::string& bytes);
  // Protocol bytes for the caller's program: a write of their own at the next flush, after what
  // was written before them.
  void OweOnTheirOwn(std::string_view bytes);

  std::vector<std::string> owed_;  // pieces ahead of gathered_, each a write of its own
  std::string gathered_;           // written, not yet handed to the line below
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
