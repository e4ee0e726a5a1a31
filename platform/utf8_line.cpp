/*
 * Sits between the door and another line, converting both ways while UTF-8 is on; ready_ holds
 * decoded characters awaiting a read.
 */
#include "platform/utf8_line.hpp"

namespace tardex {

void Utf8Line::Write(std::string_view bytes) {
  if (utf8_)
    Inner().Write(Cp437TextToUtf8(bytes));
  else
    Inner().Write(bytes);
}

std::optional<char> Utf8Line::ReadByte() {
  while (ready_.empty()) {
    const auto raw = Inner().ReadByte();
    if (!raw) return std::nullopt;  // a character half in stays until its rest arrives
    if (!utf8_) return raw;
    decoder_.Take(*raw, ready_);
  }
  const char c = ready_.front();
  ready_.erase(0, 1);
  return c;
}

std::string Utf8Line::ReadBlock() {
  std::string block = std::move(ready_);
  // A moved-from string holds an unspecified value, so it is emptied explicitly.
  ready_.clear();
  for (const char raw : Inner().ReadBlock()) {
    if (utf8_)
      decoder_.Take(raw, block);
    else
      block += raw;
  }
  return block;
}

// Put in front, so they are read before what already waits.
void Utf8Line::Unread(std::string_view characters) { ready_.insert(0, characters); }

}  // namespace tardex
