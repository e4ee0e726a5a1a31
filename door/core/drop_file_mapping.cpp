#include "door/core/drop_file_mapping.hpp"

#include "formats/blanks.hpp"
#include "formats/dorinfo.hpp"
#include "formats/line_fault.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

// DOOR32.SYS: eleven lines.
enum Door32Line : int {
  kD32CommType = 1,
  kD32Handle = 2,
  kD32Speed = 3,
  kD32UserNumber = 5,
  kD32RealName = 6,
  kD32Alias = 7,
  kD32SecurityLevel = 8,
  kD32MinutesLeft = 9,
  kD32Emulation = 10,
  kD32Node = 11,
};
constexpr int kDoor32Lines = 11;

// DOOR.SYS: the 52-line layout; the older short one stops after line 31.
enum DoorSysLine : int {
  kDsPort = 1,
  kDsSpeed = 2,
  kDsDataBits = 3,
  kDsNode = 4,
  kDsFullName = 10,
  kDsLocation = 11,
  kDsHomePhone = 12,
  kDsPassword = 14,
  kDsSecurityLevel = 15,
  kDsTimesOn = 16,
  kDsLastCalled = 17,
  kDsMinutesLeft = 19,
  kDsGraphics = 20,
  kDsScreenLength = 21,
  kDsUserNumber = 26,
  kDsProtocol = 27,
  kDsUploads = 28,
  kDsDownloads = 29,
  kDsKbToday = 30,
  kDsKbAllowed = 31,
  kDsBirthDate = 32,
  kDsTimeOfCall = 44,
  kDsFilesAllowed = 46,
  kDsFilesToday = 47,
};
constexpr int kDoorSysShortLines = 31;
constexpr int kDoorSysLines = 52;

// The speeds CALLINFO.BBS line 2 has a code for, read both ways.
struct SpeedCode {
  int code;
  std::string_view speed;
};
constexpr SpeedCode kSpeedCodes[] = {{0, "2400"}, {1, "300"}, {2, "1200"}, {3, "9600"}};

std::string BaseName(std::string_view path) {
  const auto slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The node of DORINFOn.DEF; 0 when the name carries no number.
int DorInfoNode(std::string_view path) {
  const std::string name = UpperCase(BaseName(path));
  constexpr std::string_view kHead = "DORINFO", kTail = ".DEF";
  if (name.size() <= kHead.size() + kTail.size() || !name.starts_with(kHead) || !name.ends_with(kTail))
    return 0;
  const std::string digits = name.substr(kHead.size(), name.size() - kHead.size() - kTail.size());
  // Up to the highest node a board numbers (-N takes 65535).
  if (digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return 0;
  return std::stoi(digits);
}

// The lines of one drop file; a count that is no number is a fault naming the file and its line.
class DropLines {
 public:
  DropLines(const std::string& path, std::vector<std::string> lines)
      : path_(path), lines_(std::move(lines)) {}
  const std::string& operator()(int line) const { return lines_.at(static_cast<std::size_t>(line - 1)); }
  std::size_t size() const { return lines_.size(); }
  long long Number(int line, std::string_view what, bool negative_allowed = false) const {
    return WholeNumber((*this)(line), path_, line, what, negative_allowed);
  }
  // A count goes on as plain digits: the limits file finds a caller's row by the level's text.
  std::string Count(int line, std::string_view what) const { return std::to_string(Number(line, what)); }

 private:
  const std::string& path_;
  std::vector<std::string> lines_;
};

DropFile FromCallInfo(const std::string& content) {
  DropFile drop;
  drop.Kind = DropFileKind::CallInfo;
  drop.Caller = ParseCallerInfo(content);
  drop.FileCounts = drop.ByteCounts = true;
  return drop;
}

DropFile FromDoor32(const std::string& path, const std::string& content) {
  const DropLines lines(path, LinesAtLeast(path, content, kDoor32Lines));
  DropFile drop;
  drop.Kind = DropFileKind::Door32;
  const long long comm = lines.Number(kD32CommType, "the comm type");
  if (comm < 0 || comm > 2)
    throw LineFault(path, kD32CommType,
                    path + " line 1: comm type \"" + lines(kD32CommType) +
                        "\" is none the door knows (0 local, 1 serial, 2 telnet)");
  drop.Comm = static_cast<CommType>(comm);
  // With standard I/O the board writes -1 or 0 here.
  drop.Handle = static_cast<int>(lines.Number(kD32Handle, "the comm handle", true));
  drop.Node = static_cast<int>(lines.Number(kD32Node, "the node number"));

  CallerInfo& c = drop.Caller;
  // A board that keeps real names private leaves line 6 blank; the alias is then the caller's name.
  c[kCallerName] = WithoutBlanks(lines(kD32RealName)).empty() ? lines(kD32Alias) : lines(kD32RealName);
  const std::string speed(WithoutBlanks(lines(kD32Speed)));
  c[kSpeedCode] = SpeedCodeFor(speed);
  c[kLineSpeed] = speed;
  c[kUserNumber] = lines.Count(kD32UserNumber, "the user number");
  c[kSecurityLevel] = lines.Count(kD32SecurityLevel, "the security level");
  c[kMinutesLeft] = lines.Count(kD32MinutesLeft, "the minutes left");
  // 0 is plain text; ANSI, Avatar, RIP and the rest all understand the colour codes.
  c[kGraphicsMode] = lines.Number(kD32Emulation, "the emulation") == 0 ? "MONO" : "COLOR";
  c[kLoginType] = drop.Comm == CommType::Local ? "LOCAL" : "REMOTE";
  // A socket names no port, but the batch files take the caller's line for port 1: their port
  // digit is what tells them a caller is on the line rather than at the console.
  if (drop.Comm == CommType::Telnet) c[kComPort] = "COM1";
  return drop;
}

DropFile FromDoorSys(const std::string& path, const std::string& content) {
  const DropLines lines(path, LinesAtLeast(path, content, kDoorSysShortLines));
  const bool full = lines.size() >= kDoorSysLines;
  DropFile drop;
  drop.Kind = DropFileKind::DoorSys;
  drop.Node = static_cast<int>(lines.Number(kDsNode, "the node number"));

  CallerInfo& c = drop.Caller;
  std::string port = UpperCase(WithoutBlanks(lines(kDsPort)));
  if (port.ends_with(':')) port.pop_back();
  const std::string speed(WithoutBlanks(lines(kDsSpeed)));
  c[kCallerName] = lines(kDsFullName);
  c[kSpeedCode] = SpeedCodeFor(speed);
  c[kLocation] = lines(kDsLocation);
  c[kSecurityLevel] = lines.Count(kDsSecurityLevel, "the security level");
  c[kMinutesLeft] = lines.Count(kDsMinutesLeft, "the minutes left");
  c[kGraphicsMode] = EqualIgnoringCase(WithoutBlanks(lines(kDsGraphics)), "GR") ? "COLOR" : "MONO";
  c[kPassword] = lines(kDsPassword);
  c[kUserNumber] = lines.Count(kDsUserNumber, "the user number");
  c[kPhoneNumber] = lines(kDsHomePhone);
  c[kLastCalled] = lines(kDsLastCalled);
  c[kProtocolName] = lines(kDsProtocol);
  c[kTimesOn] = lines(kDsTimesOn);
  c[kLinesPerPage] = lines(kDsScreenLength);
  c[kTotalUploads] = lines(kDsUploads);
  c[kTotalDownloads] = lines(kDsDownloads);
  c[kDataBits] = WithoutBlanks(lines(kDsDataBits));
  c[kLoginType] = port == "COM0" ? "LOCAL" : "REMOTE";
  c[kComPort] = port;
  c[kLineSpeed] = speed;
  // The door counts today's bytes, not kilobytes.
  c[kDownloadedToday] = std::to_string(lines.Number(kDsKbToday, "the KB downloaded today") * 1024);
  c[kKbAllowed] = lines.Count(kDsKbAllowed, "the daily KB allowance");
  drop.ByteCounts = true;
  if (full) {
    c[kBirthDate] = lines(kDsBirthDate);
    c[kTimeEntered] = lines(kDsTimeOfCall);
    c[kDownloadsAllowed] = lines.Count(kDsFilesAllowed, "the daily file allowance");
    c[kDownloadsToday] = lines.Count(kDsFilesToday, "the files downloaded today");
    drop.FileCounts = true;
  }
  return drop;
}

DropFile FromDorInfo(const std::string& path, const std::string& content, const std::string& sysop_name) {
  const DorInfo dor = ParseDorInfo(path, content);
  const DropLines lines(path, {dor.lines.begin() + 1, dor.lines.end()});
  // A line that does not begin with the speed's digits gives four characters, a blank among them.
  const std::string speed(WithoutBlanks(dor.Speed));
  DropFile drop;
  drop.Kind = DropFileKind::DorInfo;
  drop.Node = DorInfoNode(path);

  CallerInfo& c = drop.Caller;
  c[kCallerName] = dor.NamesTheSysop ? sysop_name : dor[kDorFirstName] + " " + dor[kDorLastName];
  c[kSpeedCode] = SpeedCodeFor(speed);
  c[kLocation] = dor[kDorCity];
  // The board writes numbers with a blank in front, where a minus sign would go.
  c[kSecurityLevel] = lines.Count(kDorSecurityLevel, "the security level");
  c[kMinutesLeft] = lines.Count(kDorMinutesLeft, "the minutes left");
  c[kGraphicsMode] = dor.Graphics;
  c[kDataBits] = dor.DataBits;
  c[kLoginType] = dor.LoginType;
  c[kComPort] = dor[kDorPort];
  c[kLineSpeed] = speed;
  return drop;
}

}  // namespace

std::optional<DropFileKind> DropFileKindOf(std::string_view path) {
  const std::string name = UpperCase(BaseName(path));
  if (name == "CALLINFO.BBS") return DropFileKind::CallInfo;
  if (name == "DOOR32.SYS") return DropFileKind::Door32;
  if (name == "DOOR.SYS") return DropFileKind::DoorSys;
  if (DorInfoNode(path) > 0) return DropFileKind::DorInfo;
  return std::nullopt;
}

std::vector<std::string> DropFileNames(int node) {
  return {"DOOR32.SYS", "DOOR.SYS", "DORINFO" + std::to_string(node > 0 ? node : 1) + ".DEF", "CALLINFO.BBS"};
}

DropFile ParseDropFile(DropFileKind kind, const std::string& path, const std::string& content,
                       const std::string& sysop_name) {
  switch (kind) {
    case DropFileKind::Door32:
      return FromDoor32(path, content);
    case DropFileKind::DoorSys:
      return FromDoorSys(path, content);
    case DropFileKind::DorInfo:
      return FromDorInfo(path, content, sysop_name);
    case DropFileKind::CallInfo:
      break;
  }
  return FromCallInfo(content);
}

std::string SpeedCodeFor(std::string_view speed) {
  for (const auto& [code, text] : kSpeedCodes)
    if (speed == text) return std::to_string(code);
  return "9";
}

std::string SpeedTextFor(float code) {
  for (const auto& [known, text] : kSpeedCodes)
    if (code == static_cast<float>(known)) return std::string(text);
  return "";
}

}  // namespace tardex
