// Finding the serial device that stands for a port, and the line it gives the door.
#include "platform/serial.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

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

namespace tardex {
namespace {

// The door's side of a pseudo-terminal, opened as the door opens a caller's line; the test holds
// the other side, the caller's.
struct PtyLine : ::testing::Test {
  int caller = -1;
  std::unique_ptr<LineToCaller> line;

  void SetUp() override {
    caller = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(caller, 0);
    ASSERT_EQ(::grantpt(caller), 0);
    ASSERT_EQ(::unlockpt(caller), 0);
    SerialRequest request;
    request.Device = ::ptsname(caller);
    request.ModemLines = false;
    std::string error;
    bool bad = false;
    line = TtyLineOpener().Open(request, error, bad);
    ASSERT_TRUE(line) << error;
  }
  void TearDown() override {
    line.reset();
    if (caller >= 0) ::close(caller);
  }

  // Reads what the caller's side has, waiting up to a second for it.
  std::string CallerReads() {
    pollfd p{caller, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) return "";
    char buf[65536];
    const ssize_t n = ::read(caller, buf, sizeof buf);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "";
  }
};

TEST_F(PtyLine, ALineThatTakesNothingKeepsTheRestAndSendsItInOrderLater) {
  std::string data;
  for (int i = 0; data.size() < (1u << 20); ++i) data += std::to_string(i) + ' ';
  // The caller reads nothing: Write gives up waiting and keeps what the line did not take.
  line->Write(data);
  EXPECT_GT(line->Unsent(), 0u);
  std::string received;
  while (received.size() < data.size()) {
    const std::string got = CallerReads();
    ASSERT_FALSE(got.empty()) << received.size() << " of " << data.size();
    received += got;
    line->Flush();
  }
  EXPECT_EQ(received, data);
  EXPECT_EQ(line->Unsent(), 0u);
}

TEST_F(PtyLine, AProgramGetsABlockingDescriptorOfItsOwn) {
  const auto hand_off = line->HandOff();
  ASSERT_NE(hand_off, nullptr);
  const int program = hand_off->ProgramDescriptor();
  ASSERT_GE(program, 0);
  EXPECT_NE(program, line->Descriptor());
  EXPECT_EQ(hand_off->Relay(), nullptr);
  EXPECT_EQ(::fcntl(program, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(line->Descriptor(), F_GETFL) & O_NONBLOCK, 0);
  ASSERT_EQ(::write(program, "sz", 2), 2);
  EXPECT_EQ(CallerReads(), "sz");
  hand_off->Ended(false);
  EXPECT_EQ(::fcntl(program, F_GETFD), -1) << "the hand-off closes the program's descriptor";
}

TEST_F(PtyLine, AfterAHangUpWritesReturnAndTheCarrierIsGone) {
  ::close(caller);
  caller = -1;
  line->Write(std::string(100000, 'x'));
  EXPECT_FALSE(line->CarrierPresent());
  EXPECT_EQ(line->Unsent(), 0u);
  EXPECT_EQ(line->HandOff(), nullptr);
}

}  // namespace
}  // namespace tardex
