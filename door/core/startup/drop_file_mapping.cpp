#include "door/core/startup/drop_file_mapping.hpp"

#include "formats/blanks.hpp"
#include "formats/dorinfo.hpp"
#include "formats/line_fault.hpp"
#include "platform/letter_case.hpp"

namespace tardex {

namespace {

// DOOR32.SYS: eleven lines.
constexpr int kDoor32Lines = 11;
// DOOR.SYS: the 52-line layout; the older short one stops after line 31.
constexpr int kDoorSysShortLines = 31;
constexpr int kDoorSysLines = 52;

// How a drop file's line becomes a caller value: as the board wrote it, without its blanks, or a
// count that must be a whole number and goes on as plain digits (the limits file finds a caller's
// row by the level's text), kilobytes becoming bytes where the door counts bytes.
enum class Take { AsWritten, WithoutBlanks, Count, KilobytesAsBytes };

struct LineToSlot {
  int Line;
  int Slot;
  Take How = Take::AsWritten;
  std::string_view What = {};  // a count's name in the fault
};

// The lines that go over as they stand, in the order they are read: of two faulty counts the
// sysop hears of the first.
constexpr LineToSlot kDoor32Slots[] = {
    {3, kLineSpeed, Take::WithoutBlanks},
    {5, kUserNumber, Take::Count, "the user number"},
    {8, kSecurityLevel, Take::Count, "the security level"},
    {9, kMinutesLeft, Take::Count, "the minutes left"},
};

constexpr LineToSlot kDoorSysSlots[] = {
    {2, kLineSpeed, Take::WithoutBlanks},
    {3, kDataBits, Take::WithoutBlanks},
    {10, kCallerName},
    {11, kLocation},
    {12, kPhoneNumber},
    {14, kPassword},
    {15, kSecurityLevel, Take::Count, "the security level"},
    {16, kTimesOn},
    {17, kLastCalled},
    {19, kMinutesLeft, Take::Count, "the minutes left"},
    {21, kLinesPerPage},
    {26, kUserNumber, Take::Count, "the user number"},
    {27, kProtocolName},
    {28, kTotalUploads},
    {29, kTotalDownloads},
    {30, kDownloadedToday, Take::KilobytesAsBytes, "the KB downloaded today"},
    {31, kKbAllowed, Take::Count, "the daily KB allowance"},
};

// The 52-line layout's own lines.
constexpr LineToSlot kDoorSysFullSlots[] = {
    {32, kBirthDate},
    {44, kTimeEntered},
    {46, kDownloadsAllowed, Take::Count, "the daily file allowance"},
    {47, kDownloadsToday, Take::Count, "the files downloaded today"},
};

// The board writes numbers with a blank in front, where a minus sign would go.
constexpr LineToSlot kDorInfoSlots[] = {
    {kDorPort, kComPort},
    {kDorCity, kLocation},
    {kDorSecurityLevel, kSecurityLevel, Take::Count, "the security level"},
    {kDorMinutesLeft, kMinutesLeft, Take::Count, "the minutes left"},
};

// The speeds CALLINFO.BBS line 2 has a code for, read both ways.
struct SpeedCode {
  int Code;
  std::string_view Speed;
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
  // The caller values a table names, row by row.
  template <std::size_t N>
  void Fill(CallerInfo& c, const LineToSlot (&table)[N]) const {
    for (const LineToSlot& row : table) c[row.Slot] = Value(row);
  }

 private:
  std::string Value(const LineToSlot& row) const {
    switch (row.How) {
      case Take::WithoutBlanks:
        return std::string(WithoutBlanks((*this)(row.Line)));
      case Take::Count:
        return std::to_string(Number(row.Line, row.What));
      case Take::KilobytesAsBytes:
        return std::to_string(Number(row.Line, row.What) * 1024);
      case Take::AsWritten:
        break;
    }
    return (*this)(row.Line);
  }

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
  const long long comm = lines.Number(1, "the comm type");
  if (comm < 0 || comm > 2)
    throw LineFault(path, 1,
                    path + " line 1: comm type \"" + lines(1) +
                        "\" is none the door knows (0 local, 1 serial, 2 telnet)");
  drop.Comm = static_cast<CommType>(comm);
  // With standard I/O the board writes -1 or 0 here.
  drop.Handle = static_cast<int>(lines.Number(2, "the comm handle", true));
  drop.Node = static_cast<int>(lines.Number(11, "the node number"));

  CallerInfo& c = drop.Caller;
  // A board that keeps real names private leaves line 6 blank; the alias (line 7) is then the
  // caller's name.
  c[kCallerName] = WithoutBlanks(lines(6)).empty() ? lines(7) : lines(6);
  lines.Fill(c, kDoor32Slots);
  c[kSpeedCode] = SpeedCodeFor(c[kLineSpeed]);
  // Line 10, the emulation: 0 is plain text; ANSI, Avatar, RIP and the rest all understand the
  // colour codes.
  c[kGraphicsMode] = lines.Number(10, "the emulation") == 0 ? "MONO" : "COLOR";
  c[kLoginType] = drop.Comm == CommType::Local ? "LOCAL" : "REMOTE";
  // A socket names no port, but the batch files take the caller's line for port 1: their port
  // digit is what tells them a caller is on the line rather than at the console.
  if (drop.Comm == CommType::Telnet) c[kComPort] = "COM1";
  return drop;
}

DropFile FromDoorSys(const std::string& path, const std::string& content) {
  const DropLines lines(path, LinesAtLeast(path, content, kDoorSysShortLines));
  DropFile drop;
  drop.Kind = DropFileKind::DoorSys;
  drop.Node = static_cast<int>(lines.Number(4, "the node number"));

  CallerInfo& c = drop.Caller;
  lines.Fill(c, kDoorSysSlots);
  c[kSpeedCode] = SpeedCodeFor(c[kLineSpeed]);
  // Line 1 names the port, "COM0:" for the board's console; line 20 is "GR" for colour.
  std::string port = UpperCase(WithoutBlanks(lines(1)));
  if (port.ends_with(':')) port.pop_back();
  c[kComPort] = port;
  c[kLoginType] = port == "COM0" ? "LOCAL" : "REMOTE";
  c[kGraphicsMode] = EqualIgnoringCase(WithoutBlanks(lines(20)), "GR") ? "COLOR" : "MONO";
  drop.ByteCounts = true;
  if (lines.size() >= kDoorSysLines) {
    lines.Fill(c, kDoorSysFullSlots);
    drop.FileCounts = true;
  }
  return drop;
}

DropFile FromDorInfo(const std::string& path, const std::string& content, const std::string& sysop_name) {
  const DorInfo dor = ParseDorInfo(path, content);
  const DropLines lines(path, {dor.Lines.begin() + 1, dor.Lines.end()});
  DropFile drop;
  drop.Kind = DropFileKind::DorInfo;
  drop.Node = DorInfoNode(path);

  CallerInfo& c = drop.Caller;
  c[kCallerName] = dor.NamesTheSysop ? sysop_name : dor[kDorFirstName] + " " + dor[kDorLastName];
  lines.Fill(c, kDorInfoSlots);
  // A line that does not begin with the speed's digits gives four characters, a blank among them.
  c[kLineSpeed] = WithoutBlanks(dor.Speed);
  c[kSpeedCode] = SpeedCodeFor(c[kLineSpeed]);
  c[kGraphicsMode] = dor.Graphics;
  c[kDataBits] = dor.DataBits;
  c[kLoginType] = dor.LoginType;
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
