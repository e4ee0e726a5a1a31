#pragma once
// The caller's line: a serial device (a real port, a USB adapter, or a pseudo-terminal standing
// in for one), or a connection the board hands over (platform/connection_line.hpp).
#include <memory>
#include <string>

#include "platform/devices.hpp"

namespace tardex {

struct SerialRequest {
  std::string Device;       // e.g. /dev/ttyS0
  std::string Speed;        // bits per second as text; empty keeps the device's speed
  char Parity = 0;          // 'N' or 'E'; 0 keeps the device's framing
  int DataBits = 0;        // 7 or 8 with parity
  bool ModemLines = true;  // false: carrier and DTR are not looked at (no register address known)
};

struct ConnectionRequest {
  bool Stdio = false;  // descriptors 0 and 1; otherwise the socket `Fd`, or the board's port
  int Fd = -1;
  std::string ConnectHost;  // not empty: the door connects to the board's port
  std::string ConnectPort;
  bool Telnet = true;
};

class LineOpener {
 public:
  virtual ~LineOpener() = default;
  // The open line, or nullptr with `error` saying why (errno-style text) and `bad_request` set
  // when the request itself was not understood (an unknown speed).
  virtual std::unique_ptr<LineToCaller> Open(const SerialRequest& request, std::string& error,
                                             bool& bad_request) = 0;
  // The connection the board handed over, or nullptr with `error` saying why.
  virtual std::unique_ptr<LineToCaller> OpenConnection(const ConnectionRequest& request, std::string& error) {
    (void)request;
    error = "no connections here";
    return nullptr;
  }
};

class TtyLineOpener : public LineOpener {
 public:
  std::unique_ptr<LineToCaller> Open(const SerialRequest& request, std::string& error,
                                     bool& bad_request) override;
  std::unique_ptr<LineToCaller> OpenConnection(const ConnectionRequest& request, std::string& error) override;
};

// The /dev/ttyS* device whose I/O base is `base`, or "" when none reports it.
std::string FindDeviceByIoBase(unsigned long base, const std::string& sys_tty = "/sys/class/tty");

}  // namespace tardex
