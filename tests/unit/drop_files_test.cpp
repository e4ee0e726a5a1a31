// Each drop file the door reads, from the board's bytes to the caller values the door uses.
#include "door/core/startup/drop_file_mapping.hpp"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "formats/line_fault.hpp"

namespace tardex {
namespace {

std::string Joined(const std::vector<std::string>& lines, const char* end) {
  std::string text;
  for (const auto& line : lines) text += line + end;
  return text;
}

std::vector<std::string> Door32() {
  return {"2", "7", "38400", "Kestrel BBS 2.1", "12", "Jane Caller", "jane", "20", "45", "1", "3"};
}

// The 52-line DOOR.SYS of a caller on COM2, with the counts this door reads.
std::vector<std::string> DoorSys() {
  // Lines that the map below leaves out stay empty, so a parser that insisted on one of them would
  // fail the good cases.
  std::vector<std::string> lines(52, "");
  // Keys are line numbers counted from 1, as in the fault messages; the loop below takes one off
  // to reach the vector index.
  const std::map<int, std::string> values = {
      {1, "COM2:"},        {2, "19200"},     {3, "8"},       {4, "5"},    {10, "JANE CALLER"},
      {11, "SPRINGFIELD"}, {12, "555-0100"}, {14, "SECRET"}, {15, "30"},  {16, "17"},
      {17, "01-02-26"},    {19, "60"},       {20, "GR"},     {21, "24"},  {26, "42"},
      {27, "Z"},           {28, "7"},        {29, "41"},     {30, "100"}, {31, "2048"},
      {32, "03-04-70"},    {44, "13:45"},    {46, "10"},     {47, "4"},
  };
  for (const auto& [line, value] : values) lines[line - 1] = value;
  return lines;
}

std::vector<std::string> DorInfo() {
  return {"TARDEX DEMO BBS", "PAT", "OPERATOR", "COM1", "9600 BAUD,N,8,1", " 0", "JANE", "CALLER",
          "SPRINGFIELD, IL", " 2",  " 5",       " 45"};
}

// Works on its own copy, so calls can be nested to change several lines of one base file. The line
// counts from 1 and must not be 0. A line past the end grows the file with empty lines:
// With(DoorSys(), 60, "extra") gives 60 lines, of which 53 to 59 are empty.
std::vector<std::string> With(std::vector<std::string> lines, int line, std::string value) {
  if (static_cast<int>(lines.size()) < line) lines.resize(line);
  lines[line - 1] = std::move(value);
  return lines;
}

// Keeps the first lines, to make a file that stops too early. A count above the size would add
// empty lines instead.
std::vector<std::string> Cut(std::vector<std::string> lines, std::size_t count) {
  lines.resize(count);
  return lines;
}

// The cases fill this by position, so the order of the fields matters and a new field belongs at
// the end. A good case can stop early and take the defaults; a fault case has to spell out the
// values before the message.
struct DropCase {
  const char* what;
  // Used twice: its file name picks the kind, and the whole path goes to the parser. For a DORINFO
  // file the node comes from the name too, so "/bbs/dorinfo3.def" expects node 3.
  const char* path;
  std::string content;
  std::map<int, std::string> caller;  // the caller values expected, by CALLINFO.BBS line
  int node = 0;
  bool file_counts = false;
  bool byte_counts = false;
  CommType comm = CommType::Local;
  // -1 stands for no handle, which is also what DOOR32.SYS itself gives for the caller at the
  // console.
  int handle = -1;
  const char* fault = nullptr;  // the whole message, when the file cannot be served on
};
// GoogleTest finds this through the namespace of DropCase, so it has to stay beside the struct.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const DropCase& c, std::ostream* out) { *out << c.what; }

// The speed 38400 has no code of its own and so becomes "9". The empty texts are expected values
// too: the test checks that these lines stay empty, not that they are ignored.
const std::map<int, std::string> kDoor32Caller = {
    {kCallerName, "Jane Caller"}, {kSpeedCode, "9"},       {kLineSpeed, "38400"},    {kUserNumber, "12"},
    {kSecurityLevel, "20"},       {kMinutesLeft, "45"},    {kGraphicsMode, "COLOR"}, {kLoginType, "REMOTE"},
    {kDownloadsToday, ""},        {kDownloadsAllowed, ""}, {kDownloadedToday, ""},   {kKbAllowed, ""},
    {kComPort, "COM1"},
};

const std::map<int, std::string> kDoorSysCaller = {
    {kCallerName, "JANE CALLER"}, {kSpeedCode, "9"},          {kLocation, "SPRINGFIELD"},
    {kSecurityLevel, "30"},       {kMinutesLeft, "60"},       {kGraphicsMode, "COLOR"},
    {kPassword, "SECRET"},        {kUserNumber, "42"},        {kTimeEntered, "13:45"},
    {kDownloadsToday, "4"},       {kDownloadsAllowed, "10"},  {kDownloadedToday, "102400"},
    {kKbAllowed, "2048"},         {kPhoneNumber, "555-0100"}, {kLastCalled, "01-02-26"},
    {kProtocolName, "Z"},         {kTimesOn, "17"},           {kLinesPerPage, "24"},
    {kTotalUploads, "7"},         {kTotalDownloads, "41"},    {kDataBits, "8"},
    {kLoginType, "REMOTE"},       {kComPort, "COM2"},         {kBirthDate, "03-04-70"},
    {kLineSpeed, "19200"},
};

const std::map<int, std::string> kDorInfoCaller = {
    {kCallerName, "JANE CALLER"},
    {kSpeedCode, "3"},
    {kLocation, "SPRINGFIELD, IL"},
    {kSecurityLevel, "5"},
    {kMinutesLeft, "45"},
    {kGraphicsMode, "COLOR"},
    {kDataBits, "8"},
    {kLoginType, "REMOTE"},
    {kComPort, "COM1"},
    {kLineSpeed, "9600"},
    {kUserNumber, ""},
    {kDownloadsToday, ""},
};

// The caller maps are copied in while this array is being built, so they must stay defined above
// it: objects at this level of one source file are initialised from top to bottom. The maps
// written out in a case list just the lines that its change is about.
const DropCase kCases[] = {
    // DOOR32.SYS
    {"DOOR32.SYS with CR LF", "/bbs/node3/DOOR32.SYS", Joined(Door32(), "\r\n"), kDoor32Caller, 3, false,
     false, CommType::Telnet, 7},
    {"door32.sys with LF and a twelfth blank line", "door32.sys", Joined(With(Door32(), 12, ""), "\n"),
     kDoor32Caller, 3, false, false, CommType::Telnet, 7},
    {"DOOR32.SYS of a caller at the console, plain text, no real name",
     "Door32.Sys",
     Joined(With(With(With(With(Door32(), 1, "0"), 2, "-1"), 10, "0"), 6, " "), "\r\n"),
     {{kCallerName, "jane"}, {kLoginType, "LOCAL"}, {kGraphicsMode, "MONO"}},
     3,
     false,
     false,
     CommType::Local,
     -1},
    {"DOOR32.SYS whose numbers stand among blanks",
     "DOOR32.SYS",
     Joined(With(With(Door32(), 8, "  020 "), 11, " 3"), "\r\n"),
     {{kSecurityLevel, "20"}},
     3,
     false,
     false,
     CommType::Telnet,
     7},
    {"DOOR32.SYS of ten lines",
     "DOOR32.SYS",
     Joined(Cut(Door32(), 10), "\r\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR32.SYS ends after line 10, 11 lines are needed"},
    {"an empty DOOR32.SYS",
     "DOOR32.SYS",
     "",
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR32.SYS ends after line 0, 11 lines are needed"},
    {"DOOR32.SYS with a level that is no number",
     "DOOR32.SYS",
     Joined(With(Door32(), 8, "SYSOP"), "\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR32.SYS line 8: the security level \"SYSOP\" is no number"},
    {"DOOR32.SYS with minutes that are no whole number",
     "DOOR32.SYS",
     Joined(With(Door32(), 9, "4.5"), "\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR32.SYS line 9: the minutes left \"4.5\" is no number"},
    {"DOOR32.SYS with no minutes at all",
     "DOOR32.SYS",
     Joined(With(Door32(), 9, ""), "\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR32.SYS line 9: the minutes left \"\" is no number"},
    {"DOOR32.SYS with a negative level",
     "DOOR32.SYS",
     Joined(With(Door32(), 8, "-5"), "\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR32.SYS line 8: the security level \"-5\" is no number"},
    {"DOOR32.SYS with a handle that is no number",
     "DOOR32.SYS",
     Joined(With(Door32(), 2, "sock"), "\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR32.SYS line 2: the comm handle \"sock\" is no number"},
    {"DOOR32.SYS with a websocket",
     "DOOR32.SYS",
     Joined(With(Door32(), 1, "4"), "\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR32.SYS line 1: comm type \"4\" is none the door knows (0 local, 1 serial, 2 telnet)"},
    {"DOOR32.SYS with a node that is no number",
     "DOOR32.SYS",
     Joined(With(Door32(), 11, "three"), "\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR32.SYS line 11: the node number \"three\" is no number"},

    // DOOR.SYS
    {"DOOR.SYS of 52 lines", "DOOR.SYS", Joined(DoorSys(), "\r\n"), kDoorSysCaller, 5, true, true},
    {"door.sys of 52 lines with LF and extra lines", "door.sys", Joined(With(DoorSys(), 60, "extra"), "\n"),
     kDoorSysCaller, 5, true, true},
    {"DOOR.SYS of the short layout",
     "DOOR.SYS",
     Joined(Cut(DoorSys(), 31), "\r\n"),
     {{kDownloadedToday, "102400"},
      {kKbAllowed, "2048"},
      {kDownloadsToday, ""},
      {kDownloadsAllowed, ""},
      {kUserNumber, "42"},
      {kTimeEntered, ""}},
     5,
     false,
     true},
    {"DOOR.SYS of a caller at the console in plain text",
     "DOOR.SYS",
     Joined(With(With(DoorSys(), 1, "COM0:"), 20, "NG"), "\r\n"),
     {{kLoginType, "LOCAL"}, {kComPort, "COM0"}, {kGraphicsMode, "MONO"}, {kSpeedCode, "9"}},
     5,
     true,
     true},
    {"DOOR.SYS at 2400",
     "DOOR.SYS",
     Joined(With(DoorSys(), 2, "2400"), "\r\n"),
     {{kSpeedCode, "0"}, {kLineSpeed, "2400"}},
     5,
     true,
     true},
    {"DOOR.SYS of 30 lines",
     "DOOR.SYS",
     Joined(Cut(DoorSys(), 30), "\r\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR.SYS ends after line 30, 31 lines are needed"},
    {"DOOR.SYS with a level that is no number",
     "DOOR.SYS",
     Joined(With(DoorSys(), 15, "x"), "\r\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR.SYS line 15: the security level \"x\" is no number"},
    {"DOOR.SYS with minutes that are no number",
     "DOOR.SYS",
     Joined(With(DoorSys(), 19, "lots"), "\r\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR.SYS line 19: the minutes left \"lots\" is no number"},
    {"DOOR.SYS with a KB count that is no number",
     "DOOR.SYS",
     Joined(With(DoorSys(), 30, "1k"), "\r\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR.SYS line 30: the KB downloaded today \"1k\" is no number"},
    {"DOOR.SYS with a file count that is no number",
     "DOOR.SYS",
     Joined(With(DoorSys(), 47, "?"), "\r\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DOOR.SYS line 47: the files downloaded today \"?\" is no number"},

    // DORINFOn.DEF
    {"DORINFO1.DEF", "DORINFO1.DEF", Joined(DorInfo(), "\r\n"), kDorInfoCaller, 1},
    {"dorinfo3.def with LF and extra lines", "/bbs/dorinfo3.def", Joined(With(DorInfo(), 14, "x"), "\n"),
     kDorInfoCaller, 3},
    {"DORINFO1.DEF of the sysop at the console",
     "DORINFO1.DEF",
     Joined(With(With(DorInfo(), 7, "Sysop"), 5, "0 BAUD,N,8,1"), "\r\n"),
     {{kCallerName, "Pat Operator"}, {kLoginType, "LOCAL"}, {kLineSpeed, "9600"}, {kSpeedCode, "3"}},
     1},
    {"DORINFO1.DEF of a 300 baud caller",
     "DORINFO1.DEF",
     Joined(With(DorInfo(), 5, "300 BAUD,N,8,1"), "\r\n"),
     {{kLineSpeed, "300"}, {kSpeedCode, "1"}},
     1},
    {"DORINFO1.DEF of 11 lines",
     "DORINFO1.DEF",
     Joined(Cut(DorInfo(), 11), "\r\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DORINFO1.DEF ends after line 11, 12 lines are needed"},
    {"DORINFO1.DEF with a level that is no number",
     "DORINFO1.DEF",
     Joined(With(DorInfo(), 11, " TEN"), "\r\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DORINFO1.DEF line 11: the security level \" TEN\" is no number"},
    {"DORINFO1.DEF with minutes that are no number",
     "DORINFO1.DEF",
     Joined(With(DorInfo(), 12, ""), "\r\n"),
     {},
     0,
     false,
     false,
     CommType::Local,
     -1,
     "DORINFO1.DEF line 12: the minutes left \"\" is no number"},

    // CALLINFO.BBS is read as it always was: any length, texts kept as they stand.
    {"callinfo.bbs, short and with a level that is no number",
     "callinfo.bbs",
     "JANE\r\n0\r\nTOWN\r\nten\r\n",
     {{kCallerName, "JANE"}, {kSecurityLevel, "ten"}, {kMinutesLeft, ""}},
     0,
     true,
     true},
};

class DropFiles : public ::testing::TestWithParam<DropCase> {};

// Takes the kind from the path, then goes one of two ways: a case with a fault must throw a
// LineFault with exactly that message, and the others must give the listed caller values, node,
// flags, comm type and handle.
TEST_P(DropFiles, BecomeTheDoorsCallerValues) {
  const DropCase& c = GetParam();
  const auto kind = DropFileKindOf(c.path);
  // Must stop the test here, because both ways below dereference the kind.
  ASSERT_TRUE(kind.has_value()) << c.path;
  if (c.fault) {
    try {
      // The last argument is the sysop's name. It shows in the result when DORINFO1.DEF names the
      // caller "Sysop": that case expects "Pat Operator".
      ParseDropFile(*kind, c.path, c.content, "Pat Operator");
      // Reached when nothing was thrown; FAIL() records the failure and returns from the test.
      FAIL() << "served on a broken file";
    } catch (const LineFault& fault) {
      // The std::string makes this a comparison of texts. Two plain char pointers would be
      // compared by address.
      EXPECT_EQ(std::string(fault.what()), c.fault);
      EXPECT_EQ(fault.File, c.path);
    }
    // A fault case has no values to compare; its node, flags and handle are fillers.
    return;
  }
  const DropFile drop = ParseDropFile(*kind, c.path, c.content, "Pat Operator");
  // Lines missing from the case's map are not looked at, so a change in one of them goes unnoticed
  // here.
  for (const auto& [line, value] : c.caller) EXPECT_EQ(drop.Caller[line], value) << "line " << line;
  EXPECT_EQ(drop.Node, c.node);
  EXPECT_EQ(drop.FileCounts, c.file_counts);
  EXPECT_EQ(drop.ByteCounts, c.byte_counts);
  EXPECT_EQ(drop.Comm, c.comm);
  EXPECT_EQ(drop.Handle, c.handle);
}

INSTANTIATE_TEST_SUITE_P(Board, DropFiles, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name;
  // GoogleTest takes letters, digits and underscores in a parameter name, so "DOOR32.SYS with CR
  // LF" becomes "DOOR32_SYS_with_CR_LF". Names must differ after this step: two descriptions that
  // differ just in punctuation would clash. The cast keeps isalnum away from negative values, for
  // which it is undefined.
  for (const char* p = info.param.what; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// Checks the line number a caller of the parser can use without reading the message. A bad value
// gives its own line; a file that is too short gives the last line it has plus one, so four lines
// give 5.
TEST(LineFault, NamesTheLineThatIsWrong) {
  try {
    ParseDropFile(DropFileKind::DoorSys, "DOOR.SYS", Joined(With(DoorSys(), 26, "#42"), "\n"), "");
    // Without this the test would pass when the parser accepts the bad line.
    FAIL();
  } catch (const LineFault& fault) {
    EXPECT_EQ(fault.Line, 26);
  }
  try {
    ParseDropFile(DropFileKind::Door32, "DOOR32.SYS", Joined(Cut(Door32(), 4), "\n"), "");
    FAIL();
  } catch (const LineFault& fault) {
    EXPECT_EQ(fault.Line, 5);  // the first line that is missing
  }
}

TEST(DropFileNames, KnowsTheFourInEitherCase) {
  // An empty kind means that the name is no drop file. DORINFO needs digits before ".DEF", and a
  // path ending in a slash names a folder.
  const struct {
    const char* path;
    std::optional<DropFileKind> kind;
  } cases[] = {
      {"DOOR32.SYS", DropFileKind::Door32},
      {"/bbs/node1/door32.sys", DropFileKind::Door32},
      {"DOOR.SYS", DropFileKind::DoorSys},
      {"Door.Sys", DropFileKind::DoorSys},
      {"DORINFO1.DEF", DropFileKind::DorInfo},
      {"dorinfo12.def", DropFileKind::DorInfo},
      {"DORINFO65535.DEF", DropFileKind::DorInfo},  // the highest node -N takes
      {"CALLINFO.BBS", DropFileKind::CallInfo},
      {"x/callinfo.bbs", DropFileKind::CallInfo},
      {"DORINFO.DEF", std::nullopt},
      {"DORINFOX.DEF", std::nullopt},
      {"DOOR32.SYS/", std::nullopt},
      {"tardex.cfg", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DropFileKindOf(c.path), c.kind) << c.path;
  // Node 0 gives the DORINFO name the number 1; with node 4 the number follows the node. The other
  // names and the order stay the same.
  EXPECT_EQ(DropFileNames(0),
            (std::vector<std::string>{"DOOR32.SYS", "DOOR.SYS", "DORINFO1.DEF", "CALLINFO.BBS"}));
  EXPECT_EQ(DropFileNames(4),
            (std::vector<std::string>{"DOOR32.SYS", "DOOR.SYS", "DORINFO4.DEF", "CALLINFO.BBS"}));
}

// The two functions are inverses for the four known speeds only. An unknown speed becomes "9", but
// code 9 turns back into an empty text, since the speed it stood for is lost.
TEST(SpeedCodes, ReadBothWays) {
  const struct {
    const char* speed;
    const char* code_line;
    float code;
  } known[] = {{"2400", "0", 0}, {"300", "1", 1}, {"1200", "2", 2}, {"9600", "3", 3}};
  for (const auto& c : known) {
    EXPECT_EQ(SpeedCodeFor(c.speed), c.code_line) << c.speed;
    EXPECT_EQ(SpeedTextFor(c.code), c.speed) << c.code;
  }
  // The whole text has to match: "24" is a mere beginning of "2400", and "2400 " has a blank too
  // many.
  for (const char* speed : {"14400", "24", "", "2400 "}) EXPECT_EQ(SpeedCodeFor(speed), "9") << speed;
  // 0.5 shows that a code between two known ones is not rounded to either.
  for (const float code : {9.0f, 4.0f, -1.0f, 0.5f}) EXPECT_EQ(SpeedTextFor(code), "") << code;
}

}  // namespace
}  // namespace tardex
