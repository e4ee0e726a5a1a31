#include "platform/serial.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>

#include "platform/connection_line.hpp"
#include "platform/give_back_buffer.hpp"
#include "platform/line_hand_off.hpp"
#include "platform/pending_output.hpp"

namespace tardex {

namespace {

bool SpeedConstant(const std::string& text, speed_t& out) {
  static const struct {
    const char* text;
    speed_t speed;
  } kSpeeds[] = {{"110", B110},     {"300", B300},     {"600", B600},       {"1200", B1200},
                 {"2400", B2400},   {"4800", B4800},   {"9600", B9600},     {"19200", B19200},
                 {"38400", B38400}, {"57600", B57600}, {"115200", B115200}, {"230400", B230400}};
  for (const auto& s : kSpeeds)
    if (text == s.text) {
      out = s.speed;
      return true;
    }
  return false;
}

class TtyLine final : public LineToCaller {
 public:
  TtyLine(int fd, std::string device, bool watch_modem_lines)
      : fd_(fd), device_(std::move(device)), watch_modem_lines_(watch_modem_lines) {
    int status = 0;
    // A pseudo-terminal or a telnet bridge has no modem lines; its hang-up shows as POLLHUP.
    has_modem_lines_ = ::ioctl(fd_, TIOCMGET, &status) == 0;
  }
  ~TtyLine() override { Close(); }

  // The door's descriptor is non-blocking: a line that stops taking bytes (CTS held low, a full
  // window behind a bridge) keeps the rest here, and the door goes on watching carrier, time
  // and the sysop's keys meanwhile.
  void Write(std::string_view bytes) override {
    if (fd_ < 0 || hung_up_) return;
    unsent_.Add(bytes);
    Push(PendingOutput::kWriteWait);
  }

  void Flush() override { Push(0); }

  std::size_t Unsent() const override { return unsent_.Size(); }

  std::optional<char> ReadByte() override {
    if (unread_.Empty()) Fill();
    return unread_.TakeByte();
  }

  std::string ReadBlock() override {
    if (unread_.Empty()) Fill();
    return unread_.TakeAll();
  }

  void Unread(std::string_view bytes) override {
    unread_.GiveBack(bytes);
  }

  bool CarrierPresent() override {
    if (fd_ < 0 || hung_up_) return false;
    pollfd p{fd_, 0, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && unread_.Empty()) {
      // Bytes still waiting are read first; a hang-up loses them anyway on a pseudo-terminal.
      hung_up_ = true;
      return false;
    }
    if (!has_modem_lines_ || !watch_modem_lines_) return true;
    int status = 0;
    if (::ioctl(fd_, TIOCMGET, &status) != 0) return errno == ENOTTY || errno == EINVAL;
    return (status & TIOCM_CD) != 0;
  }

  // The same device opened once more: a description of its own, so that the program's blocking
  // reads and writes leave the door's descriptor non-blocking. The modem lines stay as they are.
  std::unique_ptr<LineHandOff> HandOff() override {
    if (fd_ < 0 || hung_up_) return nullptr;
    const int fd = ::open(device_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<DescriptorHandOff>(fd);
  }

  void Close() override {
    if (fd_ < 0) return;
    // The last words go out while the line takes them; a line that takes nothing loses them,
    // so that closing never waits on it.
    unsent_.PushLastWordsOrHangUp(fd_, Writer(), hung_up_);
    if (Unsent() > 0) ::tcflush(fd_, TCOFLUSH);
    if (has_modem_lines_) {
      const int dtr = TIOCM_DTR;
      ::ioctl(fd_, TIOCMBIS, &dtr);  // the board finds its caller still on the line
    }
    ::close(fd_);
    fd_ = -1;
  }

  int Descriptor() const override { return fd_; }

 private:
  // What has come, without waiting, once the door has read all it held.
  void Fill() {
    if (fd_ < 0 || hung_up_) return;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return;
    if (p.revents & POLLIN) {
      char buf[4096];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        unread_.ToFill().append(buf, static_cast<std::size_t>(n));
        return;
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) hung_up_ = true;
      return;
    }
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hung_up_ = true;
  }

  // Writes what the line takes, waiting for room at most `wait` seconds in all.
  void Push(double wait) {
    if (fd_ >= 0) unsent_.PushOrHangUp(fd_, wait, Writer(), hung_up_);
  }

  PendingOutput::WriteSome Writer() {
    return
        [this](const char* bytes, std::size_t size, std::size_t& put) { return WriteSome(bytes, size, put); };
  }

  PendingOutput::Step WriteSome(const char* bytes, std::size_t size, std::size_t& put) const {
    const ssize_t n = ::write(fd_, bytes, size);
    if (n > 0) {
      put = static_cast<std::size_t>(n);
      return PendingOutput::Step::Took;
    }
    if (n < 0 && errno == EINTR) return PendingOutput::Step::Took;
    if (n < 0 && errno == EAGAIN) return PendingOutput::Step::Full;
    return PendingOutput::Step::Gone;  // a hang-up shows as EIO on a pseudo-terminal
  }

  int fd_;
  std::string device_;
  bool watch_modem_lines_;
  bool has_modem_lines_ = false;
  bool hung_up_ = false;
  GiveBackBuffer unread_;
  PendingOutput unsent_;
};

}  // namespace

std::unique_ptr<LineToCaller> TtyLineOpener::Open(const SerialRequest& request, std::string& error,
                                                  bool& bad_request) {
  bad_request = false;
  speed_t speed = B0;
  if (!request.Speed.empty() && !SpeedConstant(request.Speed, speed)) {
    bad_request = true;
    error = "no such speed \"" + request.Speed + "\"";
    return nullptr;
  }
  const int fd = ::open(request.Device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  termios t;
  if (::tcgetattr(fd, &t) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  const tcflag_t framing_bits = CSIZE | PARENB | PARODD | CSTOPB;
  const tcflag_t device_framing = t.c_cflag & framing_bits;
  cfmakeraw(&t);
  // Without framing in the request the device keeps its own.
  t.c_cflag = (t.c_cflag & ~framing_bits) | device_framing;
  // The door watches carrier itself, and closing the line must never hang up on the caller.
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cflag &= ~static_cast<tcflag_t>(HUPCL);
  if (!request.Speed.empty()) {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }
  if (request.Parity != 0) {
    t.c_cflag &= ~framing_bits;
    t.c_cflag |= request.DataBits == 7 ? CS7 : CS8;
    if (request.Parity == 'E') t.c_cflag |= PARENB;
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  return std::make_unique<TtyLine>(fd, request.Device, request.ModemLines);
}

std::unique_ptr<LineToCaller> TtyLineOpener::OpenConnection(const ConnectionRequest& request,
                                                            std::string& error) {
  // The board waits on its port as long as it likes; the door gives it a few seconds to answer.
  constexpr double kConnectSeconds = 10;
  if (request.Stdio) return ConnectionLine::OpenStdio(request.Telnet, error);
  if (!request.ConnectHost.empty())
    return ConnectionLine::Connect(request.ConnectHost, request.ConnectPort, request.Telnet,
                                   kConnectSeconds, error);
  return ConnectionLine::OpenSocket(request.Fd, request.Telnet, error);
}

// The kernel tells each port's I/O base in /sys without the port being opened; opening one would
// raise its DTR, and closing it could drop the line of a modem another node is using.
std::string FindDeviceByIoBase(unsigned long base, const std::string& sys_tty) {
  for (int n = 0; n < 32; ++n) {
    const std::string name = "ttyS" + std::to_string(n);
    std::ifstream port_file(sys_tty + "/" + name + "/port");
    std::string text;
    if (!(port_file >> text)) continue;
    if (std::strtoul(text.c_str(), nullptr, 0) == base) return "/dev/" + name;
  }
  return "";
}

}  // namespace tardex
