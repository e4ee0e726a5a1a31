#include "door/core/startup/serial_link.hpp"

#include <cerrno>

#include "door/core/startup/drop_file_mapping.hpp"
#include "door/core/records/errors.hpp"
#include "door/core/records/session.hpp"
#include "formats/numeric_value.hpp"
#include "platform/charset_probe.hpp"
#include "platform/file_names.hpp"
#include "platform/guarded_line.hpp"
#include "platform/utf8_line.hpp"

namespace tardex {

namespace {

constexpr double kStallLimitSeconds = 5 * 60;

std::string FramingFor(const std::string& data_bits) {
  if (!data_bits.empty() && data_bits[0] == '7') return ",E,7,1,CS,DS,CD";
  if (!data_bits.empty() && data_bits[0] == '8') return ",N,8,1,CS,DS,CD";
  return "";
}

// An I/O address is a 16-bit number; anything else means no address is known.
unsigned long PortAddress(const std::string& text) {
  const float value = NumericValue(text);
  return value >= 0 && value <= 65535 ? static_cast<unsigned long>(value) : 0;
}

// COM3 and COM4 have their register addresses in a definition file beside the door.
void ReadPortDefinition(SerialLink& link, const std::string& dir, const std::string& name) {
  const std::string path = ResolvePath(dir, name + ".DEF");
  const auto content = ReadWholeFile(path);
  if (!content) throw FileError(path, errno);
  const auto lines = SplitTextLines(*content);
  link.ControlRegister = PortAddress(lines.size() > 0 ? lines[0] : "");
  link.StatusRegister = PortAddress(lines.size() > 1 ? lines[1] : "");
}

// Which device stands for the port: the sysop's TARDEX_COMn, else the usual serial device.
std::string DeviceFor(Session& s) {
  const SerialLink& link = s.Values.Run.Link;
  const std::string chosen = s.Devices.Env("TARDEX_" + link.PortName);
  if (!chosen.empty()) return chosen;
  if (link.PortName == "COM1") return "/dev/ttyS0";
  if (link.PortName == "COM2") return "/dev/ttyS1";
  if (link.PortName == "COM3" || link.PortName == "COM4") {
    if (link.ControlRegister >= 4) {
      const std::string found = FindDeviceByIoBase(link.ControlRegister - 4);
      if (!found.empty()) return found;
    }
    return link.PortName == "COM3" ? "/dev/ttyS2" : "/dev/ttyS3";
  }
  return "";
}

// What the sysop reads of the connection in an error.
std::string ConnectionName(const ConnectionRequest& request) {
  if (request.Stdio) return "standard input and output";
  if (!request.ConnectHost.empty())
    return "--connect " + request.ConnectHost + " port " + request.ConnectPort;
  return "socket " + std::to_string(request.Fd);
}

// The board's connection: a socket named on the command line, the board's port, or standard
// I/O. Telnet is spoken on a socket unless the board strips it, and on standard I/O when asked
// for.
std::unique_ptr<LineToCaller> OpenConnection(Session& s) {
  ConnectionRequest request;
  request.Stdio = s.Values.Options.Line == DoorOptions::LineKind::Stdio;
  request.Fd = request.Stdio ? 0 : s.Values.Options.SocketDescriptor;
  if (s.Values.Options.Line == DoorOptions::LineKind::Connect) {
    request.ConnectHost = s.Values.Options.ConnectHost;
    request.ConnectPort = s.Values.Options.ConnectPort;
  }
  request.Telnet = !s.Values.Options.Raw && (!request.Stdio || s.Values.Options.Telnet);
  std::string error;
  auto line = s.Devices.Opener.OpenConnection(request, error);
  // A board that waits on its port shows no door's screen: the log names what did not answer.
  if (!line)
    throw RunError{kCommPortError, ConnectionName(request) + ": " + error, 0, !request.ConnectHost.empty()};
  return line;
}

std::unique_ptr<LineToCaller> OpenSerialDevice(Session& s) {
  const SerialLink& link = s.Values.Run.Link;
  SerialRequest request;
  request.Device = DeviceFor(s);
  request.Speed = link.OpenSpeed;
  if (!link.Framing.empty()) {
    request.Parity = link.Framing[1];
    request.DataBits = link.Framing[3] - '0';
  }
  request.ModemLines = link.ControlRegister != 0 && link.StatusRegister != 0;
  if (request.Device.empty())
    throw RunError{kCommPortError,
                   OpenRequestText(link) + ": no device for this port (set TARDEX_" + link.PortName + ")"};
  std::string error;
  bool bad_request = false;
  auto line = s.Devices.Opener.Open(request, error, bad_request);
  if (!line)
    throw RunError{bad_request ? kBadFileName : kCommPortError,
                   OpenRequestText(link) + " on " + request.Device + ": " + error};
  return line;
}

}  // namespace

std::string LineKindText(const CallerValues& values) {
  if (values.Run.LocalMode) return "local";
  switch (values.Options.Line) {
    case DoorOptions::LineKind::CallerFile:
      return "serial";
    case DoorOptions::LineKind::Socket:
    case DoorOptions::LineKind::Connect:
      return "socket";
    case DoorOptions::LineKind::Stdio:
      break;
  }
  return "stdio";
}

bool LineEndsRewritten(const CallerValues& values) {
  return values.Options.RewrittenLineEnds && !values.Run.LocalMode;
}

bool LineRecoded(const CallerValues& values) { return values.Options.RecodedLine && !values.Run.LocalMode; }

std::string OpenRequestText(const SerialLink& link) {
  return link.PortName + ":" + link.OpenSpeed + link.Framing;
}

void OpenSerialLink(Session& s) {
  SerialLink& link = s.Values.Run.Link;
  link.PortName = s.Values.Caller[kComPort];
  if (link.PortName == "COM3" || link.PortName == "COM4") ReadPortDefinition(link, s.State.CurrentDir, link.PortName);
  if (link.PortName == "COM1") link.ControlRegister = 1020, link.StatusRegister = 1022;
  if (link.PortName == "COM2") link.ControlRegister = 764, link.StatusRegister = 766;
  link.SpeedText = SpeedTextFor(NumericValue(s.Values.Caller[kSpeedCode]));
  link.OpenSpeed = s.Values.Settings.PortSpeed;
  if (link.OpenSpeed == "NO" || link.OpenSpeed == "no") link.OpenSpeed = link.SpeedText;
  link.Framing = FramingFor(s.Values.Caller[kDataBits]);
  s.Values.Run.ConnectSpeedText = link.SpeedText;

  std::unique_ptr<LineToCaller> line =
      s.Values.Options.Line == DoorOptions::LineKind::CallerFile ? OpenSerialDevice(s) : OpenConnection(s);
  // The terminal is asked before anything filters the line: its answer is an escape sequence.
  std::string typed;
  const bool utf8 = s.Values.Options.Utf8 ||
                    (s.Values.Options.DetectUtf8 && DetectUtf8(
                                                        *line, s.Devices.Waiter, s.Devices.Clock,
                                                        [&s] { s.Devices.Sysop->PollHotKeys(s); }, typed));
  // What the caller typed meanwhile comes first, through the filter like every other byte. A line
  // that takes nothing for as long as a caller may sit silent at a prompt is gone.
  line->Unread(typed);
  line = std::make_unique<GuardedLine>(std::move(line), s.Devices.Clock, kStallLimitSeconds);
  if (s.Values.Options.Utf8 || s.Values.Options.DetectUtf8) {
    auto converted = std::make_unique<Utf8Line>(std::move(line));
    converted->SetUtf8(utf8);
    line = std::move(converted);
  }
  s.Devices.Line = std::move(line);
}

}  // namespace tardex
