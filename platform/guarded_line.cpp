#include "platform/guarded_line.hpp"

namespace tardex {

namespace {

// Zmodem's "Over and Out": the sender's last word, which the receiver waits for before it ends.
constexpr std::string_view kOverAndOut = "OO";

// More than a screenful is never held back: past this many bytes the gathered output goes.
constexpr std::size_t kGatheredLimit = 64 * 1024;

}  // namespace

GuardedLine::GuardedLine(std::unique_ptr<SerialLine> line, Clock& clock, double stall_limit_seconds)
    : line_(std::move(line)), clock_(clock), stall_limit_(stall_limit_seconds), last_progress_(clock.Now()) {}

// The stall is counted from the last moment the line took a byte, or had nothing left to take.
void GuardedLine::NoteProgress() {
  const std::uint64_t taken = given_ - line_->Unsent();
  if (taken != taken_ || line_->Unsent() == 0) last_progress_ = clock_.Now();
  taken_ = taken;
}

void GuardedLine::PutBack(std::string_view bytes) {
  LineFilter::Result result = filter_.Feed(bytes);
  keys_ = keys_.substr(next_) + result.keys;
  next_ = 0;
}

void GuardedLine::Write(std::string_view bytes) {
  gathered_ += bytes;
  if (gathered_.size() >= kGatheredLimit) Flush();
}

void GuardedLine::Flush() {
  if (gathered_.empty()) return;
  NoteProgress();
  given_ += gathered_.size();
  line_->Write(gathered_);
  gathered_.clear();
  NoteProgress();
}

std::optional<char> GuardedLine::ReadByte() {
  line_->SendUnsent();
  NoteProgress();
  while (next_ >= keys_.size()) {
    const auto byte = line_->ReadByte();
    if (!byte) return std::nullopt;
    LineFilter::Result result = filter_.Feed(std::string_view(&*byte, 1));
    keys_ = std::move(result.keys);
    next_ = 0;
    // The receiver's answer goes out at once, in a write of its own.
    for (int i = 0; i < result.closings; ++i) SendAtOnce(kOverAndOut);
  }
  return keys_[next_++];
}

bool GuardedLine::CarrierPresent() {
  line_->SendUnsent();
  NoteProgress();
  if (line_->Unsent() > 0 && clock_.Now() - last_progress_ >= stall_limit_) return false;
  return line_->CarrierPresent();
}

void GuardedLine::DiscardInput() {
  line_->DiscardInput();
  filter_.Reset();
  keys_.clear();
  next_ = 0;
}

void GuardedLine::Close() {
  Flush();
  line_->Close();
}

int GuardedLine::Descriptor() const { return line_->Descriptor(); }

std::size_t GuardedLine::Unsent() const { return gathered_.size() + line_->Unsent(); }

void GuardedLine::SendUnsent() {
  Flush();
  line_->SendUnsent();
  NoteProgress();
}

int GuardedLine::OpenForProgram() { return line_->OpenForProgram(); }

ProgramLink* GuardedLine::Relay() { return line_->Relay(); }

// The sender's own "OO" can be thrown away by the sender itself: lrzsz flushes the line as it
// exits, which on a pseudo-terminal drops bytes the caller has not read yet. A receiver still
// waiting for them then ends at once; one that already has them shows two letters that the
// result screen clears.
void GuardedLine::TransferEnded(bool zmodem) {
  line_->TransferEnded(zmodem);
  if (zmodem) SendAtOnce(kOverAndOut);
}

// Protocol bytes for the caller's program rather than text for the caller: they go on their own,
// so that a receiver that ends at them takes nothing of the screen that follows.
void GuardedLine::SendAtOnce(std::string_view bytes) {
  Flush();
  Write(bytes);
  Flush();
}

}  // namespace tardex
