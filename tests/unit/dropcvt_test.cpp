// The drop-file converter on small boards built in a scratch folder.
#include "converter/dropcvt.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "converter/converter_screen.hpp"
#include "converter/user_search.hpp"
#include "formats/callinfo.hpp"
#include "door/core/startup/drop_file_mapping.hpp"
#include "formats/user_record.hpp"
#include "platform/file_names.hpp"

namespace tardex::dropcvt {
namespace {

namespace fs = std::filesystem;
namespace uf = user_field;

// Keeps what the converter shows and counts the places where it would wait, so the tests run
// without a terminal or a key press.
class RecordingConsole : public ConverterConsole {
 public:
  // Appends, so a search can span text that came in several writes. A test that runs the converter
  // more than once has to clear the screen itself, or it would find the text of an earlier round.
  void Write(std::string_view text) override { screen += text; }
  void WaitForLine() override { ++lines_waited; }
  void Pause() override { ++pauses; }

  std::string screen;
  // Counts the wait after "USER NOT FOUND". The fault tests expect 0, which tells a broken file
  // from an unknown caller.
  int lines_waited = 0;
  // Rises by one for the warning about an undefined level and by one for the display screen, so a
  // plain run leaves it at 0.
  int pauses = 0;
};

// A time that stands still makes the display screen the same on each run: it must show "21:07:45",
// the last three values of WallTime().
class FixedClock : public Clock {
 public:
  double Now() override { return 0; }
  ClockReading WallTime() override { return {1994, 12, 1, 21, 7, 45}; }
};

// Name, password and level must stay the first three fields in this order, because callers are
// written as Caller{"PAT OPERATOR", "SECRET", 10}. The remaining defaults matter little to the
// tests, which look for Jane.
struct Caller {
  std::string name;
  std::string password = "pw";
  int level = 5;
  int calls = 0;
  int highest_message = 0;
  char protocol = 'X';
  int lines_per_page = 24;
  std::string city = "SOMEWHERE";
  float downloads_today = 0;
  float downloaded_today = 0;
  float total_bytes = 0;
  std::string last_called = "01-01-94";
  std::string new_files = "NO";
  int total_downloads = 0;
  int total_uploads = 0;
};

// Fills the whole field: short text gets blanks up to the width and longer text is cut. Without
// the blanks the zeros of the fresh record would stay inside a text field.
void PutText(UserRecordBytes& record, uf::Field field, const std::string& text) {
  for (std::size_t i = 0; i < field.Width; ++i)
    record[field.Offset + i] = static_cast<unsigned char>(i < text.size() ? text[i] : ' ');
}

// Lays a caller out as one 128-byte record of the user file. Bytes that no line here sets stay
// zero. The edge cases cut this string at chosen lengths, so the place of each field in it matters
// to them.
std::string RecordBytes(const Caller& c) {
  UserRecordBytes r{};
  PutText(r, uf::kName, c.name);
  PutText(r, uf::kPassword, c.password);
  // The words are 16 bits wide and signed, so -3 uploads survive the trip while a number above
  // 32767 would not.
  WriteWord(r, uf::kSecurityLevel.Offset, static_cast<std::int16_t>(c.level));
  // The options field packs several values: calls in the word at 0, the highest message in the
  // word at 2, the protocol letter in byte 4 and the lines per page in byte 12.
  WriteWord(r, uf::kOptions.Offset, static_cast<std::int16_t>(c.calls));
  WriteWord(r, uf::kOptions.Offset + 2, static_cast<std::int16_t>(c.highest_message));
  r[uf::kOptions.Offset + 4] = static_cast<unsigned char>(c.protocol);
  r[uf::kOptions.Offset + 12] = static_cast<unsigned char>(c.lines_per_page);
  PutText(r, uf::kCity, c.city);
  WriteReal(r, uf::kDownloadFilesReal.Offset, c.downloads_today);
  WriteReal(r, uf::kDownloadBytesA.Offset, c.downloaded_today);
  WriteReal(r, uf::kDownloadBytesB.Offset, c.total_bytes);
  PutText(r, uf::kLastCalled, c.last_called);
  PutText(r, uf::kNewFilesMark, c.new_files);
  WriteWord(r, uf::kDownloadFilesWord.Offset, static_cast<std::int16_t>(c.total_downloads));
  WriteWord(r, uf::kTotalUploads.Offset, static_cast<std::int16_t>(c.total_uploads));
  // The length has to be passed, because the record holds zero bytes and a string built from the
  // pointer alone would end at the first one.
  return std::string(reinterpret_cast<const char*>(r.data()), r.size());
}

Caller Jane() {
  Caller c;
  c.name = "JANE CALLER";
  c.password = "hunter2";
  c.level = 5;
  c.calls = 17;
  c.highest_message = 230;
  c.protocol = 'Z';
  c.lines_per_page = 23;
  c.city = "SPRINGFIELD IL";
  c.downloads_today = 3;
  c.downloaded_today = 20000;
  c.total_bytes = 512000;
  c.last_called = "12-01-94 20:15";
  c.new_files = "Yes";
  c.total_downloads = 41;
  c.total_uploads = 7;
  return c;
}

// A board as the door batch leaves it before the converter runs. Tests change what they need.
struct Board {
  // The tests change this by index, one less than the line number: [4] is the speed line, [6] and
  // [7] the caller's names, [9] graphics, [10] the level and [11] the minutes.
  std::vector<std::string> dorinfo = {"DEMO BOARD",      "PAT", "OPERATOR", "COM1",
                                      "2400 BAUD,N,8,1", " 0",  "JANE",     "CALLER",
                                      "SPRINGFIELD, IL", " 2",  " 5",       " 45"};
  // User file, time-limits file, the sysop's first and last name, then rows of level, KB allowed
  // and downloads allowed. The row "5, 200 ,10" has blanks on purpose: it must still give 200 and
  // 10.
  std::vector<std::string> settings = {"users.dat", "timelim.txt", "Pat",       "Operator",
                                       "1,50,5",    "5, 200 ,10",  "10,1000,50"};
  // The order sets the user numbers, counted from 1: the sysop is 1 and Jane is 3. She stands last
  // so that cases can take her off with pop_back() and put part of her record in the tail.
  std::vector<Caller> callers = {Caller{"PAT OPERATOR", "SECRET", 10}, Caller{"SOMEONE ELSE"}, Jane()};
  std::string user_file_tail;  // bytes after the whole records
  // The first item of a line is matched against the password, the second against the level, and
  // the fourth is the time shown. For Jane the level-5 line matches and gives 60.
  std::vector<std::string> time_limits = {"SECRET,10,120,240,0,0,0,0,0,0,0", "x,5,45,60,0,0,0,0,0,0,0",
                                          "y,1,30,30,0,0,0,0,0,0,0"};

  // The tail follows the whole records directly, so its length alone decides whether it counts as
  // one more record.
  std::string UserFile() const {
    std::string bytes;
    for (const auto& c : callers) bytes += RecordBytes(c);
    return bytes + user_file_tail;
  }
};

std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

// Gives each test a folder of its own, which then takes the same path: Lay() writes a board, Run()
// converts it, and Written(), Read() or FolderNames() look at what is left on disk.
class ConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the chosen name over the X letters, so this must be an array that can be
    // changed and not a pointer to a literal.
    char pattern[] = "/tmp/dropcvt-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteFile(const std::string& name, const std::string& content) {
    // Binary mode keeps CR LF and the bytes of the user records as they are. The stream is a
    // temporary, closed at the end of the statement, so the content is on disk before the
    // converter runs.
    std::ofstream(dir_ + "/" + name, std::ios::binary) << content;
  }

  // Uses fixed file names: changing a path in board.settings changes where the converter looks,
  // not where the file is put. It can be called again in one test and then replaces the four
  // files, but it leaves CALLINFO.BBS alone.
  void Lay(const Board& board) {
    WriteFile("DORINFO1.DEF", DosLines(board.dorinfo));
    WriteFile("dropcvt.cfg", DosLines(board.settings));
    WriteFile("users.dat", board.UserFile());
    WriteFile("timelim.txt", DosLines(board.time_limits));
  }

  ConverterOutcome Run(std::vector<std::string> args = {}) {
    // With true as the last value, text from the files is shown in UTF-8; the display test counts
    // on it when it expects \x94 as the two bytes \xc3\xb6.
    ConverterRun run{dir_, ReadConverterCommandLine(args), true};
    return RunDropcvt(run, console_, clock_);
  }

  // An empty result means that the file could not be read, which is how the tests see that no
  // CALLINFO.BBS was written.
  std::optional<std::string> Read(const std::string& name) { return ReadWholeFile(dir_ + "/" + name); }

  CallerInfo Written() {
    const auto text = Read("CALLINFO.BBS");
    // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
    // value. The empty text below then makes the comparisons fail without an exception.
    EXPECT_TRUE(text.has_value());
    return ParseCallerInfo(text.value_or(""));
  }

  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename());
    // A folder is listed in no fixed order. Sorting by bytes puts capitals before small letters,
    // and the expected lists are written that way.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_;
  // Shared by the runs within one test. The loops clear its screen between rounds but not its two
  // counters.
  RecordingConsole console_;
  FixedClock clock_;
};

TEST_F(ConverterTest, WritesTheThirtyEightLinesByteForByte) {
  Lay(Board{});
  const auto outcome = Run();
  EXPECT_EQ(outcome.Status, 0);
  EXPECT_EQ(outcome.Fault, "");
  const std::string expected =
      "JANE CALLER\r\n"
      "0\r\n"
      "SPRINGFIELD, IL\r\n"
      "5\r\n"
      "45\r\n"
      "COLOR\r\n"
      "hunter2\r\n"
      "3\r\n"
      "45\r\n"
      "0\r\n"
      "0\r\n"
      "0\r\n"
      "3\r\n"
      "10\r\n"
      "20000\r\n"
      "200\r\n"
      "0\r\n"
      "0\r\n"
      "0\r\n"
      "ZMODEM\r\n"
      "0\r\n"
      "17\r\n"
      "23\r\n"
      "230\r\n"
      "7\r\n"
      "41\r\n"
      "8\r\n"
      "REMOTE\r\n"
      "COM1\r\n"
      "0\r\n"
      "2400\r\n"
      "0\r\n"
      "0\r\n"
      "0\r\n"
      "0\r\n"
      "0\r\n"
      "0\r\n"
      "0\r\n";
  // Compares the whole text, so a missing last CR LF or an extra line fails as well.
  EXPECT_EQ(Read("CALLINFO.BBS"), expected);
  // Nothing but the new file joins the board's files: no temporary is left behind.
  EXPECT_EQ(FolderNames(), (std::vector<std::string>{"CALLINFO.BBS", "DORINFO1.DEF", "dropcvt.cfg",
                                                     "timelim.txt", "users.dat"}));
  EXPECT_EQ(console_.lines_waited, 0);
  EXPECT_EQ(console_.pauses, 0);  // no warning, no display screen
}

struct EdgeCase {
  const char* what;
  // Runs on a fresh default board before its files are written, so a case states just what differs
  // from that board.
  std::function<void(Board&)> change;
  std::map<int, std::string> lines;  // expected CALLINFO.BBS lines; empty map: not converted
};
// Named by what it tries, so the test list reads the same from run to run.
void PrintTo(const EdgeCase& c, std::ostream* out) { *out << c.what; }

// Two bases, since the test needs the folder and console of ConverterTest as well as a parameter.
class EdgeCases : public ConverterTest, public ::testing::WithParamInterface<EdgeCase> {};

// A case that lists lines must convert and give these lines; a case without any must end as an
// unknown caller.
TEST_P(EdgeCases, CallInfoLines) {
  Board board;
  GetParam().change(board);
  Lay(board);
  const auto outcome = Run();
  if (GetParam().lines.empty()) {
    EXPECT_EQ(outcome.Status, kNotConverted);
    // An unknown caller is no fault: the status is the same as for a broken file, but the message
    // stays empty and the user is told on the screen.
    EXPECT_EQ(outcome.Fault, "");
    EXPECT_NE(console_.screen.find("USER NOT FOUND\r\nPRESS ANY KEY "), std::string::npos);
    EXPECT_EQ(console_.lines_waited, 1);
    EXPECT_FALSE(Read("CALLINFO.BBS").has_value());
    return;
  }
  // Stops here on failure and prints the converter's message; going on would just report the
  // missing file.
  ASSERT_EQ(outcome.Status, kConverted) << outcome.Fault;
  const CallerInfo info = Written();
  for (const auto& [line, text] : GetParam().lines) EXPECT_EQ(info[line], text) << "line " << line;
}

// Record bytes that stop `keep` bytes into the record.
std::string CutRecord(const Caller& c, std::size_t keep) { return RecordBytes(c).substr(0, keep); }

// The changes use vector indexes from 0, while the expected maps use CALLINFO.BBS lines from 1. A
// case that should convert must list at least one line, or the test would take it for an unknown
// caller.
const EdgeCase kEdgeCases[] = {
    {"the caller in the last record", [](Board&) {}, {{kUserNumber, "3"}, {kPassword, "hunter2"}}},
    {"the caller in the first record",
     [](Board& b) { std::swap(b.callers[0], b.callers[2]); },
     {{kUserNumber, "1"}, {kSecurityLevel, "5"}}},
    {"an empty user file", [](Board& b) { b.callers.clear(); }, {}},
    {"a caller the user file does not know", [](Board& b) { b.dorinfo[6] = "JOAN"; }, {}},
    {"record names with blanks after them and odd case",
     [](Board& b) {
       // The search ignores case, but the name written is the one from the drop file, "Jane
       // caller", not the spelling in the record.
       b.callers[2].name = "jAnE cAlLeR";
       b.dorinfo[6] = "Jane";
       b.dorinfo[7] = "caller";
     },
     {{kCallerName, "Jane caller"}, {kUserNumber, "3"}}},
    {"a blank after the first name on the drop file is part of the name",
     [](Board& b) { b.dorinfo[6] = "JANE "; },
     {}},
    {"speed 0: a caller at the console, at 9600",
     [](Board& b) { b.dorinfo[4] = "0 BAUD,N,8,1"; },
     {{kLoginType, "LOCAL"}, {kLineSpeed, "9600"}, {kComPort, "COM1"}, {kDataBits, "8"}}},
    {"port COM0: at the console, the speed kept",
     [](Board& b) { b.dorinfo[3] = "COM0"; },
     {{kLoginType, "LOCAL"}, {kLineSpeed, "2400"}, {kComPort, "COM0"}}},
    {"a five-digit speed is read whole",
     [](Board& b) { b.dorinfo[4] = "19200 BAUD,E,7,1"; },
     {{kLineSpeed, "19200"}, {kLoginType, "REMOTE"}, {kDataBits, "7"}}},
    {"a speed line of two characters has no data bits",
     [](Board& b) { b.dorinfo[4] = "24"; },
     {{kLineSpeed, "24"}, {kDataBits, ""}}},
    {"graphics 1 is mono", [](Board& b) { b.dorinfo[9] = " 1"; }, {{kGraphicsMode, "MONO"}}},
    {"graphics 0 is mono", [](Board& b) { b.dorinfo[9] = " 0"; }, {{kGraphicsMode, "MONO"}}},
    {"graphics 3 is empty", [](Board& b) { b.dorinfo[9] = " 3"; }, {{kGraphicsMode, ""}}},
    {"SYSOP becomes the sysop's names",
     [](Board& b) {
       // The names from the settings replace the caller's before the search, so record 1 is found.
       // Level 10 shows that the level written is the record's, as the drop file still says 5.
       b.dorinfo[6] = "SYSOP";
       b.dorinfo[7] = "";
     },
     {{kCallerName, "Pat Operator"}, {kUserNumber, "1"}, {kSecurityLevel, "10"}, {kPassword, "SECRET"}}},
    {"sysop in any case becomes the sysop's names",
     [](Board& b) { b.dorinfo[6] = "sYsOp"; },
     {{kCallerName, "Pat Operator"}, {kUserNumber, "1"}}},
    {"protocol letter z", [](Board& b) { b.callers[2].protocol = 'z'; }, {{kProtocolName, "ZMODEM"}}},
    {"protocol letter c", [](Board& b) { b.callers[2].protocol = 'c'; }, {{kProtocolName, "CRC/XMODEM"}}},
    {"protocol letter B", [](Board& b) { b.callers[2].protocol = 'B'; }, {{kProtocolName, "BAT YMODEM"}}},
    {"protocol letter y", [](Board& b) { b.callers[2].protocol = 'y'; }, {{kProtocolName, "YMODEM"}}},
    {"protocol letter x", [](Board& b) { b.callers[2].protocol = 'x'; }, {{kProtocolName, "XMODEM"}}},
    {"an unknown protocol letter", [](Board& b) { b.callers[2].protocol = 'N'; }, {{kProtocolName, "NONE"}}},
    {"a level with no row takes the last row's allowances",
     [](Board& b) { b.dorinfo[10] = " 7"; },
     {{kKbAllowed, "1000"}, {kDownloadsAllowed, "50"}, {kSecurityLevel, "5"}}},
    {"no level rows at all: empty allowances",
     [](Board& b) { b.settings.resize(4); },
     {{kKbAllowed, ""}, {kDownloadsAllowed, ""}}},
    {"a row's items lose their blanks",
     [](Board& b) { b.settings[5] = "5,\"300  \"  ,  12  "; },
     {{kKbAllowed, "300"}, {kDownloadsAllowed, "12"}}},
    {"quoted paths in the settings file",
     [](Board& b) { b.settings[0] = "\"users.dat\""; },
     {{kUserNumber, "3"}}},
    {"reals written as bare decimals",
     [](Board& b) {
       // 2.5 has an exact binary form, and 1234567 is below 2^24, so a float holds both without
       // loss and the expected texts can be exact.
       b.callers[2].downloads_today = 2.5f;
       b.callers[2].downloaded_today = 1234567;
     },
     {{kDownloadsToday, "2.5"}, {kDownloadedToday, "1234567"}}},
    {"negative counts keep their sign",
     [](Board& b) { b.callers[2].total_uploads = -3; },
     {{kTotalUploads, "-3"}}},
    {"an empty minutes line", [](Board& b) { b.dorinfo[11] = ""; }, {{kMinutesLeft, ""}, {9, ""}}},
    // 2 whole records and 70 bytes count as 3 records: the short one is read, its missing
    // bytes as blanks and zeros.
    {"a short last record of 70 bytes is read",
     [](Board& b) {
       // Jane leaves the whole records and returns as a piece: 2 * 128 + 70 = 326 bytes, or 2.55
       // records, rounded to 3. The 70 bytes reach into the city field, so level, calls and
       // protocol are there while the later counts read as 0.
       b.callers.pop_back();
       b.user_file_tail = CutRecord(Jane(), 70);
     },
     {{kUserNumber, "3"},
      {kPassword, "hunter2"},
      {kSecurityLevel, "5"},
      {kTimesOn, "17"},
      {kProtocolName, "ZMODEM"},
      {kDownloadsToday, "0"},
      {kDownloadedToday, "0"},
      {kTotalDownloads, "0"},
      {kTotalUploads, "0"}}},
    // 2.5 records round to 2, 2.47 to 2: the bytes after them are no record.
    {"half a record more is not counted",
     [](Board& b) {
       // 2 * 128 + 64 = 320 bytes are exactly 2.5 records. The half goes to the even 2, so Jane's
       // piece is not searched although her name is in it.
       b.callers.pop_back();
       b.user_file_tail = CutRecord(Jane(), 64);
     },
     {}},
    {"less than half a record more is not counted",
     [](Board& b) {
       // 316 / 128 = 2.47, which rounds down whichever way halves go.
       b.callers.pop_back();
       b.user_file_tail = CutRecord(Jane(), 60);
     },
     {}},
    // 3.5 records round to 4.
    {"half a record after an odd count is counted",
     [](Board& b) {
       // Another caller takes Jane's place, so that the match can come from the piece alone: 3 *
       // 128 + 64 = 448 bytes are 3.5 records, rounded to the even 4.
       b.callers.back() = Caller{"THIRD CALLER"};
       b.user_file_tail = CutRecord(Jane(), 64);
     },
     {{kUserNumber, "4"}, {kPassword, "hunter2"}}},
    // The user file is read a block of records at a time; the numbers go on across blocks.
    {"the caller far down a large user file",
     [](Board& b) { b.callers.insert(b.callers.begin() + 2, 1500, Caller{"SOMEONE ELSE"}); },
     {{kUserNumber, "1503"}, {kPassword, "hunter2"}}},
    {"a short last record after whole blocks",
     [](Board& b) {
       b.callers.pop_back();
       // 2 + 1022 makes 1024 whole records, and the 70 bytes after them round up to one more,
       // which gives user number 1025.
       b.callers.insert(b.callers.begin() + 2, 1022, Caller{"SOMEONE ELSE"});
       b.user_file_tail = CutRecord(Jane(), 70);
     },
     {{kUserNumber, "1025"}, {kPassword, "hunter2"}}},
};

// The prefix may be the same as for the other suites, as the suite's own name is part of the full
// test name.
INSTANTIATE_TEST_SUITE_P(Board, EdgeCases, ::testing::ValuesIn(kEdgeCases), [](const auto& info) {
  std::string name;
  for (const char* p = info.param.what; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  // The result must be unique within this suite, so two descriptions may not differ in punctuation
  // alone.
  return name;
});

// The converter and the door read line 5 of the same file alike: the speed is the digits it
// begins with, however many there are.
TEST_F(ConverterTest, SpeedsOfAnyLengthAreReadWholeByBothReaders) {
  const struct {
    const char* line;
    const char* speed;
    const char* code;  // the door's speed code: 9 for a speed without one
  } cases[] = {
      {"57600", "57600", "9"}, {"115200", "115200", "9"},      {"19200 BAUD,N,8,1", "19200", "9"},
      {"300", "300", "1"},     {"300 BAUD,N,8,1", "300", "1"}, {"9600 BAUD,N,8,1", "9600", "3"},
  };
  // The same folder serves all rounds: Lay() replaces the board's files, and the converter
  // replaces the CALLINFO.BBS of the round before.
  for (const auto& c : cases) {
    Board board;
    board.dorinfo[4] = c.line;
    Lay(board);
    // Must stop on failure, or Written() would read the file of the round before and report a
    // misleading speed.
    ASSERT_EQ(Run().Status, kConverted) << c.line;
    const CallerInfo converted = Written();
    EXPECT_EQ(converted[kLineSpeed], c.speed) << "dropcvt, " << c.line;
    EXPECT_EQ(converted[kLoginType], "REMOTE") << "dropcvt, " << c.line;
    // The words around the number make the match exact: a speed cut to "5760" would not be
    // followed by " !".
    EXPECT_NE(console_.screen.find(std::string(" IS ENTERING DOOR AT ") + c.speed + " !"), std::string::npos)
        << c.line;
    // The door gets the same bytes that Lay() put in the file, so a difference between the two
    // readers cannot come from the input.
    const DropFile read =
        ParseDropFile(DropFileKind::DorInfo, "DORINFO1.DEF", DosLines(board.dorinfo), "Pat Operator");
    EXPECT_EQ(read.Caller[kLineSpeed], c.speed) << "door, " << c.line;
    EXPECT_EQ(read.Caller[kSpeedCode], c.code) << "door, " << c.line;
    console_.screen.clear();
  }
}

// Lines 10 to 12 are numbers, read whole with a blank in front or without one, by the converter and
// the door alike: "45" is 45 minutes, not 5, and "9" is 9 minutes, not none.
TEST_F(ConverterTest, NumbersAreReadWholeByBothReaders) {
  // The first three texts go into the drop file, the last three are what both readers should make
  // of them. The levels 1, 5 and 10 have rows in the default settings.
  const struct {
    const char* minutes;
    const char* level;
    const char* graphics;
    const char* minutes_read;
    const char* level_read;
    const char* mode;
  } cases[] = {
      {" 45", " 5", " 2", "45", "5", "COLOR"},  // as the board writes them
      {"45", "5", "2", "45", "5", "COLOR"},
      {"9", "10", "1", "9", "10", "MONO"},
      {" 9", " 10", " 0", "9", "10", "MONO"},
      {" 120", "1", "0", "120", "1", "MONO"},
      {"  45  ", "\t5 ", "  2 ", "45", "5", "COLOR"},
      {"\t30\t", " 1 ", "3", "30", "1", ""},
  };
  for (const auto& c : cases) {
    Board board;
    board.dorinfo[11] = c.minutes;
    board.dorinfo[10] = c.level;
    board.dorinfo[9] = c.graphics;
    Lay(board);
    // The display screen is asked for because the line "Time Left:" that is searched below stands
    // there.
    ASSERT_EQ(Run({"/S"}).Status, kConverted) << c.minutes;
    const CallerInfo converted = Written();
    EXPECT_EQ(converted[kMinutesLeft], c.minutes_read) << "dropcvt, " << c.minutes;
    EXPECT_EQ(converted[9], c.minutes_read) << "dropcvt, " << c.minutes;
    EXPECT_EQ(converted[kGraphicsMode], c.mode) << "dropcvt, " << c.graphics;
    // Every level of the table has its row: none is warned of.
    EXPECT_EQ(console_.screen.find("IS NOT DEFINED"), std::string::npos) << c.level;
    // The line end is part of the search, so that level "1" does not match the start of "10".
    EXPECT_NE(console_.screen.find(std::string(" VIDEO MODE AT SEC. LEVEL ") + c.level_read + "\r\n"),
              std::string::npos)
        << c.level;
    // The escape that follows closes the number: minutes shown with blanks left after them would
    // not match.
    EXPECT_NE(console_.screen.find(std::string("Time Left:        ") + c.minutes_read + "\x1b"), std::string::npos)
        << c.minutes;
    const DropFile read =
        ParseDropFile(DropFileKind::DorInfo, "DORINFO1.DEF", DosLines(board.dorinfo), "Pat Operator");
    EXPECT_EQ(read.Caller[kMinutesLeft], c.minutes_read) << "door, " << c.minutes;
    // Checked for the door alone, because the two take the level from different places: the door
    // from the drop file, the converter's file from the user record, which says 5 in all rounds.
    EXPECT_EQ(read.Caller[kSecurityLevel], c.level_read) << "door, " << c.level;
    EXPECT_EQ(read.Caller[kGraphicsMode], c.mode) << "door, " << c.graphics;
    console_.screen.clear();
  }
}

TEST(UserRecordAt, MissingBytesAreBlanksInTextAndZerosInNumbers) {
  // 128 + 70 = 198 bytes: one whole record and the beginning of a second. Records are numbered
  // from 1, so 2 asks for the short one.
  const std::string file = RecordBytes(Caller{"FIRST"}) + CutRecord(Jane(), 70);
  const UserRecordBytes record = UserRecordAt(file, 2);
  // The city starts at byte 62, so 70 bytes leave 8 of its characters, "SPRINGFI"; the other 16
  // places of the field must be blanks.
  EXPECT_EQ(ReadText(record, uf::kCity), "SPRINGFI                ");
  EXPECT_EQ(ReadText(record, uf::kLastCalled), std::string(14, ' '));
  EXPECT_EQ(ReadText(record, uf::kNewFilesMark), "   ");
  // Bytes 86 to 104 and 122 to 127 hold numbers. The 17 bytes between them are the two text fields
  // checked above, which take blanks instead.
  for (std::size_t at = 86; at < 105; ++at) EXPECT_EQ(record[at], 0) << at;
  for (std::size_t at = 122; at < 128; ++at) EXPECT_EQ(record[at], 0) << at;
  // Reading the record into a caller drops the blanks at the end of the field.
  EXPECT_EQ(ReadCallerRecord(record).City, "SPRINGFI");
}

TEST(UserRecordCount, RoundsHalvesToEven) {
  // The exact halves are 64, 192, 320 and 448 bytes, that is 0.5, 1.5, 2.5 and 3.5 records, and
  // give 0, 2, 2 and 4. Plain rounding up would give 1 and 3 for the first and the third. The
  // other lengths lie one byte beside such a half or on a whole record.
  const std::pair<std::size_t, std::size_t> cases[] = {{0, 0},   {63, 0},  {64, 0},  {65, 1},  {128, 1},
                                                       {191, 1}, {192, 2}, {320, 2}, {321, 3}, {448, 4}};
  for (const auto& [length, records] : cases) EXPECT_EQ(UserRecordCount(length), records) << length;
}

TEST_F(ConverterTest, UndefinedLevelIsWarnedWithAPause) {
  Board board;
  // The default settings have rows for the levels 1, 5 and 10. The conversion still succeeds, with
  // a warning.
  board.dorinfo[10] = " 7";
  Lay(board);
  ASSERT_EQ(Run().Status, kConverted);
  EXPECT_NE(console_.screen.find(" SECURITY LEVEL IS NOT DEFINED, NOTIFY SYSOP TO SETUP SEC LEVEL  7  !\r\n"
                                 " IN THE DROPCVT.CFG FILE !\r\n"),
            std::string::npos);
  // The display screen was not asked for, so this one pause belongs to the warning.
  EXPECT_EQ(console_.pauses, 1);
}

TEST_F(ConverterTest, ConvertingLinesAreCentredAndFollowedByRed) {
  Lay(Board{});
  ASSERT_EQ(Run().Status, kConverted);
  // 39 characters: column 40 - 19.5, the half to the even 20; 38 characters: column 21.
  EXPECT_NE(console_.screen.find("\x1b[2J\x1b[H\x1b[10;20HCONVERTING DORINFO1.DEF TO CALLINFO.BBS\r\n"
                                 "\x1b[11;21HJANE CALLER IS ENTERING DOOR AT 2400 !\r\n"
                                 "\x1b[12;21HUSING COLOR VIDEO MODE AT SEC. LEVEL 5\r\n"
                                 "\x1b[0;1;31;40m"),
            std::string::npos)
      << console_.screen;
}

TEST(CentredColumn, HalvesGoToTheEvenColumn) {
  // The column is 40 less half the length, with halves to the even number and 1 as the lowest.
  // Length 3 gives 38.5 and so 38, length 5 gives 37.5 and also 38, and length 80 would give 0 and
  // is raised to 1.
  const std::pair<std::size_t, int> cases[] = {{0, 40},  {1, 40}, {3, 38}, {5, 38}, {39, 20},
                                               {41, 20}, {78, 1}, {80, 1}, {200, 1}};
  for (const auto& [length, column] : cases) EXPECT_EQ(CentredColumn(length), column) << length;
}

TEST(ShownText, FileBytesCannotDriveTheTerminal) {
  // One question mark stands for one control byte, CR and LF included, so the text keeps its
  // width. The rest of the sequence, "[2J", stays as plain letters that do nothing without the
  // escape.
  EXPECT_EQ(ShownText("A\x1b[2Jb\x07\r\n\x7f", true), "A?[2Jb????");
  EXPECT_EQ(ShownText("A\x1b[2Jb\x07\r\n\x7f", false), "A?[2Jb????");
  // Code page 437 letters on a UTF-8 terminal, raw elsewhere but for the C1 control range.
  EXPECT_EQ(ShownText("M\x81ller \x9b", true), "M\xc3\xbcller \xc2\xa2");
  // \x81 and \x9b lie in the range 0x80 to 0x9f, where a terminal may read control codes; \x9b
  // alone can begin a sequence like ESC [. \xe1 lies above the range and passes unchanged.
  EXPECT_EQ(ShownText("M\x81ller \x9b\xe1", false), "M?ller ?\xe1");
}

TEST_F(ConverterTest, DisplayScreenNeverShowsThePassword) {
  Lay(Board{});
  ASSERT_EQ(Run({"/s"}).Status, kConverted);
  EXPECT_EQ(console_.screen.find("hunter2"), std::string::npos);
  // Seven stars for the seven letters of "hunter2": the length is shown, the text is not.
  EXPECT_NE(console_.screen.find("\x1b[7;1HPassword:         *******"), std::string::npos);
  EXPECT_NE(console_.screen.find("\x1b[10;1HCurrent Time:     21:07:45"), std::string::npos);
  EXPECT_EQ(console_.pauses, 1);
}

TEST_F(ConverterTest, DisplayScreenShowsOutsideTextHarmlessly) {
  Board board;
  // The same bytes go into the drop file and the user record, otherwise the caller would not be
  // found and there would be no display screen.
  board.dorinfo[6] = "J\x1b[31mANE";
  board.callers[2].name = "J\x1b[31mANE CALLER";
  board.callers[2].city = "K\x94LN\x07";
  Lay(board);
  ASSERT_EQ(Run({"/S"}).Status, kConverted);
  EXPECT_NE(console_.screen.find("Name:             J?[31mANE CALLER"), std::string::npos);
  EXPECT_NE(console_.screen.find("From:             K\xc3\xb6LN?"), std::string::npos);
  EXPECT_EQ(console_.screen.find("\x1b[31m"), std::string::npos);
  EXPECT_EQ(console_.screen.find('\x07'), std::string::npos);
  // The file keeps the bytes as the board wrote them.
  EXPECT_EQ(Written()[kCallerName], "J\x1b[31mANE CALLER");
}

// The switch counts when it is the sole argument: with a second one after it the display stays
// off.
TEST(ConverterCommandLine, DisplayOnlyForSlashSInEitherCase) {
  EXPECT_TRUE(ReadConverterCommandLine({"/S"}).Display);
  EXPECT_TRUE(ReadConverterCommandLine({"/s"}).Display);
  EXPECT_FALSE(ReadConverterCommandLine({}).Display);
  EXPECT_FALSE(ReadConverterCommandLine({"/S", "X"}).Display);
  EXPECT_FALSE(ReadConverterCommandLine({"-s"}).Display);
}

TEST_F(ConverterTest, MaxAllowedTimeComesFromTheMatchingLimitsLine) {
  struct Case {
    std::vector<std::string> limits;
    const char* shown;
  };
  // Jane has the password "hunter2" and level 5. The first line that matches either of them wins,
  // which the first two cases show by swapping the same two lines.
  const Case cases[] = {
      {{"a,1,0,11", "b,5,0,22", "HUNTER2,9,0,33"}, "22"},  // level 5 first
      {{"a,1,0,11", "HUNTER2,9,0,33", "b,5,0,22"}, "33"},  // password ignoring case first
      {{"a,1,0,11", "b,2,0,44"}, "44"},                    // none: the last line
      {{}, ""},                                            // an empty file
  };
  for (const auto& c : cases) {
    Board board;
    board.time_limits = c.limits;
    Lay(board);
    console_.screen.clear();
    ASSERT_EQ(Run({"/S"}).Status, kConverted);
    // The escape after the value closes it. That makes the empty case a real check, since an empty
    // text by itself would be found in any screen.
    EXPECT_NE(console_.screen.find(std::string("Max Allowed Time: ") + c.shown + "\x1b["), std::string::npos)
        << c.shown;
  }
}

TEST_F(ConverterTest, FileNamesMatchIgnoringCaseAndAnOldCallInfoIsReplacedInPlace) {
  Board board;
  board.settings[0] = "USERS.DAT";
  // A path in DOS form: the backslash separates folders, and both parts must be found as
  // "SubDir/timelim.txt" whatever their case.
  board.settings[1] = "subdir\\TIMELIM.TXT";
  // Writes the files one by one because Lay() has fixed names, and here their case differs from
  // what the converter asks for.
  WriteFile("dorinfo1.def", DosLines(board.dorinfo));
  WriteFile("DROPCVT.CFG", DosLines(board.settings));
  WriteFile("users.dat", board.UserFile());
  fs::create_directory(dir_ + "/SubDir");
  WriteFile("SubDir/timelim.txt", DosLines(board.time_limits));
  WriteFile("callinfo.bbs", "old\r\n");
  ASSERT_EQ(Run().Status, kConverted);
  // Read by its small-letter name, as Written() looks for the name in capitals.
  EXPECT_EQ(ParseCallerInfo(Read("callinfo.bbs").value_or(""))[kCallerName], "JANE CALLER");
  // A second file named CALLINFO.BBS beside the old one would show up in this list.
  EXPECT_EQ(FolderNames(),
            (std::vector<std::string>{"DROPCVT.CFG", "SubDir", "callinfo.bbs", "dorinfo1.def", "users.dat"}));
}

// The board and the door may run as different users who share a group: the file the door reads
// must keep the mode, owner and group the sysop gave it.
TEST_F(ConverterTest, AReplacedCallInfoKeepsItsModeOwnerAndGroup) {
  // Root may give a file to another user and group. Other users can pass their own file just to a
  // group they belong to, so the test has to look for one.
  const bool root = ::geteuid() == 0;
  gid_t group = root ? 1 : ::getegid();
  // The first call, with size 0, just asks how many groups there are. The second fills the list
  // and sets its size to the number returned; an error, -1, counts as none.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  groups.resize(
      static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(groups.size()), groups.data()), 0)));
  for (gid_t g : groups)
    if (g != ::getegid()) group = g;
  // With the process's own group the test would prove nothing, because a newly made file could
  // have that group anyway.
  if (group == ::getegid())
    GTEST_SKIP() << "no second group to give the file (run as root, or in two groups)";
  const uid_t owner = root ? 1 : ::geteuid();

  Lay(Board{});
  const std::string path = dir_ + "/CALLINFO.BBS";
  WriteFile("CALLINFO.BBS", "OLD\r\n");
  // Owner and group are set before the run, so that they differ from those a newly created file
  // would normally get.
  ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(Run().Status, kConverted);
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask leaves the permission bits and drops the file type that st_mode also carries.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(Written()[kCallerName], "JANE CALLER");
}

// The sysop may keep the file elsewhere and link it into the door's folder.
TEST_F(ConverterTest, ACallInfoThatIsALinkStaysALinkToTheNewFile) {
  Lay(Board{});
  fs::create_directory(dir_ + "/node1");
  // The first target is an old file behind the link; the second does not exist yet, so the link
  // points at nothing until the converter creates the file there.
  for (const std::string target : {"node1/callinfo.bbs", "node1/not-yet"}) {
    SCOPED_TRACE(target);
    if (target == "node1/callinfo.bbs") WriteFile(target, "OLD\r\n");
    // Removes the link and not the file it points to. The second round needs this, because a link
    // cannot be created where one already stands.
    fs::remove(dir_ + "/CALLINFO.BBS");
    fs::create_symlink(target, dir_ + "/CALLINFO.BBS");
    ASSERT_EQ(Run().Status, kConverted);
    EXPECT_TRUE(fs::is_symlink(dir_ + "/CALLINFO.BBS"));
    EXPECT_EQ(fs::read_symlink(dir_ + "/CALLINFO.BBS"), target);
    // Reads the target by its own path, to show that the new content went there and not into a
    // file in place of the link.
    EXPECT_EQ(ParseCallerInfo(Read(target).value_or(""))[kCallerName], "JANE CALLER");
  }
}

struct FaultCase {
  const char* what;
  // May change the board before it is written, or name files to take away afterwards; a missing
  // file cannot be expressed in the board itself.
  std::function<void(Board&, std::vector<std::string>& remove)> change;
  const char* fault;  // the message, after the folder name
};
// Prints the description when a case fails; it has to stay in the namespace of FaultCase to be
// found.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.what; }

class Faults : public ConverterTest, public ::testing::WithParamInterface<FaultCase> {};

// Whatever the fault, the run must leave the folder as it was: same names, no temporary file, and
// the old CALLINFO.BBS byte for byte.
TEST_P(Faults, LeaveTheOldCallInfoAlone) {
  Board board;
  std::vector<std::string> remove;
  GetParam().change(board, remove);
  Lay(board);
  // Comes after Lay(), which would otherwise write the removed files again.
  for (const auto& name : remove) fs::remove(dir_ + "/" + name);
  const std::string old = "OLD CALLER\r\n0\r\n";
  WriteFile("CALLINFO.BBS", old);
  // Taken after the removals and after the old file is written, so that any difference later is
  // the converter's doing.
  const auto before = FolderNames();

  const auto outcome = Run({"/S"});
  EXPECT_EQ(outcome.Status, kNotConverted);
  std::string fault = GetParam().fault;
  // The scratch folder has a new name in each test, so the expected messages say DIR. Three
  // characters are replaced and the slash stays.
  if (const auto at = fault.find("DIR/"); at != std::string::npos) fault.replace(at, 3, dir_);
  EXPECT_EQ(outcome.Fault, fault);
  EXPECT_EQ(Read("CALLINFO.BBS"), old);
  EXPECT_EQ(FolderNames(), before);
  // A fault is handed back in the outcome; the converter does not stop for a key as it does for an
  // unknown caller.
  EXPECT_EQ(console_.lines_waited, 0);
}

const FaultCase kFaults[] = {
    {"no DORINFO1.DEF", [](Board&, auto& rm) { rm.push_back("DORINFO1.DEF"); },
     "cannot read DIR/DORINFO1.DEF: No such file or directory"},
    {"a DORINFO1.DEF of 11 lines", [](Board& b, auto&) { b.dorinfo.resize(11); },
     "DIR/DORINFO1.DEF ends after line 11, 12 lines are needed"},
    {"an empty DORINFO1.DEF", [](Board& b, auto&) { b.dorinfo.clear(); },
     "DIR/DORINFO1.DEF ends after line 0, 12 lines are needed"},
    {"no dropcvt.cfg", [](Board&, auto& rm) { rm.push_back("dropcvt.cfg"); },
     "cannot read DIR/dropcvt.cfG: No such file or directory"},
    {"a dropcvt.cfg without the sysop's last name", [](Board& b, auto&) { b.settings.resize(3); },
     "DIR/dropcvt.cfg ends after line 3, 4 lines are needed"},
    {"no user file", [](Board&, auto& rm) { rm.push_back("users.dat"); },
     "cannot read DIR/users.dat: No such file or directory"},
    {"a user file path that is a folder", [](Board& b, auto&) { b.settings[0] = "."; },
     "cannot read DIR/.: Is a directory"},
    {"no time-limits file", [](Board&, auto& rm) { rm.push_back("timelim.txt"); },
     "cannot read DIR/timelim.txt: No such file or directory"},
};

INSTANTIATE_TEST_SUITE_P(Board, Faults, ::testing::ValuesIn(kFaults), [](const auto& info) {
  std::string name;
  // Blanks, dots and apostrophes become underscores, so "no user file" is listed as
  // "no_user_file".
  for (const char* p = info.param.what; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

// Adds to the edge cases that an older CALLINFO.BBS survives an unknown caller; there the folder
// held none before the run.
TEST_F(ConverterTest, NotFoundLeavesTheOldCallInfoAlone) {
  Board board;
  board.dorinfo[6] = "NOBODY";
  Lay(board);
  WriteFile("CALLINFO.BBS", "OLD\r\n");
  EXPECT_EQ(Run().Status, kNotConverted);
  EXPECT_EQ(Read("CALLINFO.BBS"), "OLD\r\n");
  EXPECT_EQ(console_.lines_waited, 1);
}

TEST_F(ConverterTest, ACallInfoThatCannotBeReplacedIsAFault) {
  Lay(Board{});
  // A folder under the output's name makes the last step fail after the rest of the conversion has
  // worked, which a test run as root can also rely on.
  fs::create_directory(dir_ + "/CALLINFO.BBS");
  const auto before = FolderNames();
  const auto outcome = Run();
  EXPECT_EQ(outcome.Status, kNotConverted);
  EXPECT_EQ(outcome.Fault, "cannot write " + dir_ + "/CALLINFO.BBS: Is a directory");
  // A temporary file left behind by the failed write would appear here.
  EXPECT_EQ(FolderNames(), before);
}

}  // namespace
}  // namespace tardex::dropcvt
