#pragma once
// A caller whose terminal speaks UTF-8 (PuTTY, a Linux terminal over plain telnet), on any kind
// of line: the door's code page 437 pictures and texts go out as UTF-8 and what the caller types
// comes back as code page 437, so the rest of the door never knows. Until it is switched on the
// line passes every byte as it is; a protocol program always talks to the line underneath.
#include <memory>

#include "platform/cp437.hpp"
#include "platform/devices.hpp"

namespace tardex {

class Utf8Line : public SerialLine {
 public:
  explicit Utf8Line(std::unique_ptr<SerialLine> inner) : inner_(std::move(inner)) {}

  void SetUtf8(bool on) { utf8_ = on; }
  bool Utf8() const { return utf8_; }
  SerialLine& Inner() { return *inner_; }

  void Write(std::string_view bytes) override;
  void Flush() override { inner_->Flush(); }
  std::optional<char> ReadByte() override;
  bool CarrierPresent() override { return inner_->CarrierPresent(); }
  void DiscardInput() override;
  void Close() override { inner_->Close(); }
  int Descriptor() const override { return inner_->Descriptor(); }
  int OutputDescriptor() const override { return inner_->OutputDescriptor(); }
  std::size_t Unsent() const override { return inner_->Unsent(); }
  void SendUnsent() override { inner_->SendUnsent(); }
  // A protocol program has the line beneath: transfers are never converted.
  int OpenForProgram() override { return inner_->OpenForProgram(); }
  ProgramLink* Relay() override { return inner_->Relay(); }
  void TransferEnded(bool zmodem) override { inner_->TransferEnded(zmodem); }

 private:
  std::unique_ptr<SerialLine> inner_;
  bool utf8_ = false;
  Utf8ToCp437 decoder_;
  std::string ready_;  // converted and not read yet
};

}  // namespace tardex
