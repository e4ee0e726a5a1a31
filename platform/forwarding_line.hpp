#pragma once
// A line in front of another: every call goes through to the line beneath unless the front line
// overrides it, so that no wrapper can drop output by forgetting to pass a call on.
#include <memory>

#include "platform/devices.hpp"

namespace tardex {

class ForwardingLine : public LineToCaller {
 public:
  explicit ForwardingLine(std::unique_ptr<LineToCaller> inner) : inner_(std::move(inner)) {}

  void Write(std::string_view bytes) override { inner_->Write(bytes); }
  void Flush() override { inner_->Flush(); }
  std::size_t Unsent() const override { return inner_->Unsent(); }
  std::optional<char> ReadByte() override { return inner_->ReadByte(); }
  std::string ReadBlock() override { return inner_->ReadBlock(); }
  void Unread(std::string_view bytes) override { inner_->Unread(bytes); }
  bool CarrierPresent() override { return inner_->CarrierPresent(); }
  void Close() override { inner_->Close(); }
  int Descriptor() const override { return inner_->Descriptor(); }
  int OutputDescriptor() const override { return inner_->OutputDescriptor(); }
  std::unique_ptr<LineHandOff> HandOff() override { return inner_->HandOff(); }

 protected:
  LineToCaller& Inner() const { return *inner_; }

 private:
  std::unique_ptr<LineToCaller> inner_;
};

}  // namespace tardex
