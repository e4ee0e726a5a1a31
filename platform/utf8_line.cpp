#include "platform/utf8_line.hpp"

namespace tardex {

void Utf8Line::PutBack(std::string_view bytes) { put_back_.append(bytes); }

void Utf8Line::Write(std::string_view bytes) {
  if (utf8_)
    inner_->Write(Cp437TextToUtf8(bytes));
  else
    inner_->Write(bytes);
}

std::optional<char> Utf8Line::NextRaw() {
  if (!put_back_.empty()) {
    const char c = put_back_.front();
    put_back_.erase(0, 1);
    return c;
  }
  return inner_->ReadByte();
}

std::optional<char> Utf8Line::ReadByte() {
  while (ready_.empty()) {
    const auto raw = NextRaw();
    if (!raw) return std::nullopt;  // a character half in stays until its rest arrives
    if (!utf8_) return raw;
    decoder_.Take(*raw, ready_);
  }
  const char c = ready_.front();
  ready_.erase(0, 1);
  return c;
}

void Utf8Line::DiscardInput() {
  put_back_.clear();
  ready_.clear();
  decoder_ = Utf8ToCp437();
  inner_->DiscardInput();
}

}  // namespace tardex
