#include "platform/guarded_line.hpp"

namespace tardex {

namespace {

// Zmodem's "Over and Out": the sender's last word, which the receiver waits for before it ends.
constexpr std::string_view kOverAndOut = "OO";

// More than a screenful is never held back: past this many bytes the gathered output goes.
constexpr std::size_t kGatheredLimit = 64 * 1024;

}  // namespace

// The hand-off of the line beneath, with the "OO" a Zmodem receiver may still be waiting for.
class GuardedLine::GuardedHandOff final : public LineHandOff {
 public:
  GuardedHandOff(std::unique_ptr<LineHandOff> inner, GuardedLine& line)
      : inner_(std::move(inner)), line_(line) {}
  int ProgramDescriptor() const override { return inner_->ProgramDescriptor(); }
  ProgramLink* Relay() override { return inner_->Relay(); }
  // The sender's own "OO" can be thrown away by the sender itself: lrzsz flushes the line as it
  // exits, which on a pseudo-terminal drops bytes the caller has not read yet. A receiver still
  // waiting for them then ends at once; one that already has them shows two letters that the
  // result screen clears.
  void Ended(bool zmodem) override {
    inner_->Ended(zmodem);
    if (!zmodem) return;
    line_.OweOnTheirOwn(kOverAndOut);
    line_.Flush();
  }

 private:
  std::unique_ptr<LineHandOff> inner_;
  GuardedLine& line_;
};

GuardedLine::GuardedLine(std::unique_ptr<LineToCaller> line, Clock& clock, double stall_limit_seconds)
    : ForwardingLine(std::move(line)),
      clock_(clock),
      stall_limit_(stall_limit_seconds),
      last_progress_(clock.Now()) {}

// The stall is counted from the last moment the line took a byte, or had nothing left to take.
std::size_t GuardedLine::NoteProgress() {
  const std::size_t unsent = Inner().Unsent();
  const std::uint64_t taken = given_ - unsent;
  if (taken != taken_ || unsent == 0) last_progress_ = clock_.Now();
  taken_ = taken;
  return unsent;
}

void GuardedLine::Write(std::string_view bytes) {
  gathered_ += bytes;
  if (gathered_.size() >= kGatheredLimit) Flush();
}

void GuardedLine::HandOn(const std::string& bytes) {
  if (bytes.empty()) return;
  given_ += bytes.size();
  Inner().Write(bytes);
}

void GuardedLine::Flush() {
  NoteProgress();
  for (const std::string& piece : owed_) HandOn(piece);
  owed_.clear();
  HandOn(gathered_);
  gathered_.clear();
  Inner().Flush();
  NoteProgress();
}

void GuardedLine::OweOnTheirOwn(std::string_view bytes) {
  if (!gathered_.empty()) owed_.push_back(std::move(gathered_));
  gathered_.clear();
  owed_.emplace_back(bytes);
}

std::size_t GuardedLine::Unsent() const {
  std::size_t unsent = gathered_.size() + Inner().Unsent();
  for (const std::string& piece : owed_) unsent += piece.size();
  return unsent;
}

std::optional<char> GuardedLine::ReadByte() {
  while (next_ >= filtered_.Keys.size())
    if (!Pull()) return std::nullopt;
  block_read_ = filtered_.Ends[next_];
  return filtered_.Keys[next_++];
}

std::string GuardedLine::ReadBlock() {
  if (next_ >= filtered_.Keys.size() && !Pull()) return {};
  std::string keys = filtered_.Keys.substr(next_);
  if (!keys.empty()) block_read_ = filtered_.Ends.back();
  next_ = filtered_.Keys.size();
  return keys;
}

// The keys count as read from the place of the last key read, so that a hand-off gives back
// the raw bytes after them and the keys themselves with the rest.
void GuardedLine::Unread(std::string_view keys) {
  filtered_.Keys.insert(next_, keys);
  filtered_.Ends.insert(filtered_.Ends.begin() + static_cast<std::ptrdiff_t>(next_), keys.size(),
                        block_read_);
}

bool GuardedLine::Pull() {
  std::string block = Inner().ReadBlock();
  if (block.empty()) return false;
  filter_before_block_ = filter_;
  block_ = std::move(block);
  filtered_ = filter_.Feed(block_);
  next_ = 0;
  block_read_ = 0;
  // The receiver's answer goes out at the next flush, in a write of its own.
  for (int i = 0; i < filtered_.Closings; ++i) OweOnTheirOwn(kOverAndOut);
  return true;
}

void GuardedLine::GiveBackUnread() {
  if (block_read_ < block_.size()) Inner().Unread(std::string_view(block_).substr(block_read_));
  filter_ = filter_before_block_;
  filter_.Feed(std::string_view(block_).substr(0, block_read_));
  // A held "*" comes out with the key that showed it typed; the rest of those stay to be read.
  std::size_t held = next_;
  while (held < filtered_.Keys.size() && filtered_.Ends[held] <= block_read_) ++held;
  const std::string rest = filtered_.Keys.substr(next_, held - next_);
  block_.clear();
  filter_before_block_ = filter_;
  filtered_ = {rest, std::vector<std::size_t>(rest.size(), 0), 0};
  next_ = 0;
  block_read_ = 0;
}

// A line is stalled only when it could not take what it was offered just now.
bool GuardedLine::CarrierPresent() {
  Inner().Flush();
  if (NoteProgress() > 0 && clock_.Now() - last_progress_ >= stall_limit_) return false;
  return Inner().CarrierPresent();
}

void GuardedLine::Close() {
  Flush();
  Inner().Close();
}

// What the caller typed before the program started goes back to the line beneath, raw, as it came:
// a relayed line hands it to the program, others keep it for the door to read after the transfer.
std::unique_ptr<LineHandOff> GuardedLine::HandOff() {
  GiveBackUnread();
  auto inner = Inner().HandOff();
  if (!inner) return nullptr;
  return std::make_unique<GuardedHandOff>(std::move(inner), *this);
}

}  // namespace tardex
