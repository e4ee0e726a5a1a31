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

  void Write(std::string_view bytes) override;
  void Flush() override;
  std::size_t Unsent() const override;
  std::optional<char> ReadByte() override;
  // Keys, as ReadByte gives them: the rest of the block filtered last, or the next block's.
  std::string ReadBlock() override;
  // Keys read and not used, to be read again first.
  void Unread(std::string_view keys) override;
  bool CarrierPresent() override;
  void Close() override;
  std::unique_ptr<LineHandOff> HandOff() override;

 private:
  class GuardedHandOff;

  // Returns what the line beneath has still to take, as it was looked at.
  std::size_t NoteProgress();
  void HandOn(const std::string& bytes);
  // Protocol bytes for the caller's program: a write of their own at the next flush, after what
  // was written before them.
  void OweOnTheirOwn(std::string_view bytes);
  // Filters the next block from the line beneath; false when nothing has come.
  bool Pull();
  // What the door has not read as keys goes back raw to the line beneath, and the filter is as
  // it was after the byte of the last key read.
  void GiveBackUnread();

  std::vector<std::string> owed_;  // pieces ahead of gathered_, each a write of its own
  std::string gathered_;           // written, not yet handed to the line below
  Clock& clock_;
  double stall_limit_;
  LineFilter filter_;
  LineFilter filter_before_block_;
  std::string block_;            // raw, as the line beneath gave it
  LineFilter::Result filtered_;  // the block's keys
  std::size_t next_ = 0;         // the next key to read
  std::size_t block_read_ = 0;   // bytes of the block that gave the keys read so far
  std::uint64_t given_ = 0;      // bytes handed to the line below so far
  std::uint64_t taken_ = 0;      // of those, what it had taken when last looked at
  double last_progress_ = 0;
};

}  // namespace tardex
