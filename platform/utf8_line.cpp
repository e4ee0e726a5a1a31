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

}  // namespace tardex
