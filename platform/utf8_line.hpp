#pragma once
// A caller whose terminal speaks UTF-8, on any kind of line: the door's code page 437 goes out as
// UTF-8 and what the caller types comes back as code page 437. Until switched on, every byte
// passes as it is; a protocol program always has the line beneath, unconverted.
#include <memory>

#include "platform/cp437.hpp"
#include "platform/forwarding_line.hpp"

namespace tardex {

class Utf8Line final : public ForwardingLine {
 public:
  using ForwardingLine::ForwardingLine;

  void SetUtf8(bool on) { utf8_ = on; }
  bool Utf8() const { return utf8_; }

  void Write(std::string_view bytes) override;
  std::optional<char> ReadByte() override;
  // Characters in code page 437, as ReadByte gives them.
  std::string ReadBlock() override;
  void Unread(std::string_view characters) override;

 private:
  bool utf8_ = false;
  Utf8ToCp437 decoder_;
  std::string ready_;  // converted and not read yet
};

}  // namespace tardex
