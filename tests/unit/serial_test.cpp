// Finding the serial device that stands for a port.
#include "platform/serial.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

namespace tardex {
namespace {

TEST(FindDeviceByIoBase, ReadsEachPortsBaseFromTheKernelsList) {
  char root[] = "/tmp/tardex-sys-XXXXXX";
  ASSERT_NE(::mkdtemp(root), nullptr);
  const std::string sys = root;
  for (const auto& [name, port] : {std::pair{"ttyS0", "0x3F8"}, {"ttyS1", "0x2F8"}, {"ttyS2", "0x3E8"}}) {
    ::mkdir((sys + "/" + name).c_str(), 0755);
    std::ofstream(sys + "/" + name + "/port") << port << "\n";
  }
  // COM3.DEF's control register 1004 (0x3EC) less 4 is the port at 0x3E8.
  EXPECT_EQ(FindDeviceByIoBase(1004 - 4, sys), "/dev/ttyS2");
  EXPECT_EQ(FindDeviceByIoBase(0x2E8, sys), "");
  [[maybe_unused]] int rc = std::system(("rm -rf " + sys).c_str());
}

}  // namespace
}  // namespace tardex
