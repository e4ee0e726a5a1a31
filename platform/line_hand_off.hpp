#pragma once
// The plain hand-off: the program is lent a descriptor of the line's own and talks to the line
// itself, with nothing for the door to carry.
#include <unistd.h>

#include "platform/devices.hpp"

namespace tardex {

class DescriptorHandOff : public LineHandOff {
 public:
  explicit DescriptorHandOff(int fd) : fd_(fd) {}
  ~DescriptorHandOff() override { CloseDescriptor(); }
  DescriptorHandOff(const DescriptorHandOff&) = delete;
  DescriptorHandOff& operator=(const DescriptorHandOff&) = delete;

  int ProgramDescriptor() const override { return fd_; }
  ProgramLink* Relay() override { return nullptr; }
  void Ended(bool) override { CloseDescriptor(); }

 protected:
  void CloseDescriptor() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

}  // namespace tardex
