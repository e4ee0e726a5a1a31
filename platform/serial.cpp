#include "platform/serial.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>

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

class TtyLine final : public SerialLine {
 public:
  TtyLine(int fd, bool watch_modem_lines) : fd_(fd), watch_modem_lines_(watch_modem_lines) {
    int status = 0;
    // A pseudo-terminal or a telnet bridge has no modem lines; its hang-up shows as POLLHUP.
    has_modem_lines_ = ::ioctl(fd_, TIOCMGET, &status) == 0;
  }
  ~TtyLine() override { Close(); }

  void Write(std::string_view bytes) override {
    std::size_t done = 0;
    while (fd_ >= 0 && done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {
          pollfd p{fd_, POLLOUT, 0};
          ::poll(&p, 1, 1000);
          continue;
        }
        hung_up_ = true;
        return;
      }
      done += static_cast<std::size_t>(n);
    }
  }

  std::optional<char> ReadByte() override {
    if (next_ < buffer_.size()) return buffer_[next_++];
    if (fd_ < 0 || hung_up_) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) <= 0) return std::nullopt;
    if (p.revents & POLLIN) {
      char buf[512];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        buffer_.assign(buf, static_cast<std::size_t>(n));
        next_ = 0;
        return buffer_[next_++];
      }
      if (n == 0 || (errno != EINTR && errno != EAGAIN)) hung_up_ = true;
      return std::nullopt;
    }
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) hung_up_ = true;
    return std::nullopt;
  }

  bool CarrierPresent() override {
    if (fd_ < 0 || hung_up_) return false;
    pollfd p{fd_, 0, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) && next_ >= buffer_.size()) {
      // Bytes still waiting are read first; a hang-up loses them anyway on a pseudo-terminal.
      hung_up_ = true;
      return false;
    }
    if (!has_modem_lines_ || !watch_modem_lines_) return true;
    int status = 0;
    if (::ioctl(fd_, TIOCMGET, &status) != 0) return errno == ENOTTY || errno == EINVAL;
    return (status & TIOCM_CD) != 0;
  }

  void DiscardInput() override {
    next_ = buffer_.size();
    if (fd_ >= 0) ::tcflush(fd_, TCIFLUSH);
  }

  void Close() override {
    if (fd_ < 0) return;
    if (has_modem_lines_) {
      const int dtr = TIOCM_DTR;
      ::ioctl(fd_, TIOCMBIS, &dtr);  // the board finds its caller still on the line
    }
    ::close(fd_);
    fd_ = -1;
  }

  int Descriptor() const override { return fd_; }

 private:
  int fd_;
  bool watch_modem_lines_;
  bool has_modem_lines_ = false;
  bool hung_up_ = false;
  std::string buffer_;
  std::size_t next_ = 0;
};

}  // namespace

std::unique_ptr<SerialLine> TtyLineOpener::Open(const SerialRequest& request, std::string& error,
                                                bool& bad_request) {
  bad_request = false;
  speed_t speed = B0;
  if (!request.speed.empty() && !SpeedConstant(request.speed, speed)) {
    bad_request = true;
    error = "no such speed \"" + request.speed + "\"";
    return nullptr;
  }
  const int fd = ::open(request.device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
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
  if (!request.speed.empty()) {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }
  if (request.parity != 0) {
    t.c_cflag &= ~framing_bits;
    t.c_cflag |= request.data_bits == 7 ? CS7 : CS8;
    if (request.parity == 'E') t.c_cflag |= PARENB;
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    error = std::strerror(errno);
    ::close(fd);
    return nullptr;
  }
  // Protocol programs get this descriptor and need it blocking; the door polls before it reads.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return std::make_unique<TtyLine>(fd, request.modem_lines);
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
