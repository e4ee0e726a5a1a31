#pragma once
// What a line has read from its device and the door has not taken yet. The door takes a key or a
// block at a time; at a hand-off it gives back what it took but did not use, so that the
// protocol program reads the bytes in the order the caller sent them.
#include <optional>
#include <string>
#include <string_view>

namespace tardex {

class GiveBackBuffer {
 public:
  bool Empty() const { return next_ >= bytes_.size(); }

  // Room for what the device gives next: the bytes taken so far are dropped first.
  std::string& ToFill() {
    bytes_.erase(0, next_);
    next_ = 0;
    return bytes_;
  }

  std::optional<char> TakeByte() {
    if (Empty()) return std::nullopt;
    return bytes_[next_++];
  }

  std::string TakeAll() {
    std::string rest = Empty() ? std::string() : bytes_.substr(next_);
    bytes_.clear();
    next_ = 0;
    return rest;
  }

  // `bytes` go in front of what is still waiting.
  void GiveBack(std::string_view bytes) {
    bytes_.replace(0, next_, bytes);
    next_ = 0;
  }

 private:
  std::string bytes_;
  std::size_t next_ = 0;
};

}  // namespace tardex
