// The download pipeline's arithmetic and its contracts with the outside: the estimate, the
// command lines of the tape utility and the batch files, and the caller's user-file record.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <vector>

#include "door/core/records/errors.hpp"
#include "door/core/startup/settings.hpp"
#include "door/core/startup/start_up.hpp"
#include "door/download/download_record.hpp"
#include "door/download/protocol.hpp"
#include "door/download/transfer.hpp"
#include "door/download/web_link.hpp"
#include "formats/number_text.hpp"
#include "formats/user_record.hpp"
#include "tests/support/fakes.hpp"
#include "tests/support/session_texts.hpp"

namespace tardex::testing {
namespace {

struct DownloadTest : ::testing::Test {
  Board board;
  DoorRun run{board};
  Session& s = run.session;

  void SetUp() override {
    s.Values.Settings.HomeDir = board.dir;
    s.Values.Settings.TapeDir = board.dir + "/tape";
    s.Values.Settings.ProtocolDir = board.dir + "/protocols";
    s.Values.Caller[kLineSpeed] = "2400";
    s.Values.Caller[kComPort] = "COM2";
    TakeCallerCounts(s.Values);
  }

  TapeEntry Entry(const std::string& name, const std::string& size, const std::string& restore_path) {
    return TapeEntry{name, size, 1, restore_path, "3", name};
  }
};

// Sizes, protocols and speeds against figures worked out by hand in single precision: the
// minutes in tenths, halves to the even tenth, and two minutes on top.
TEST_F(DownloadTest, EstimateByProtocolAndSpeed) {
  struct Case {
    std::string size;
    char letter;
    std::string speed;
    std::string shown;
  };
  const std::vector<Case> cases = {
      // A megabyte at every known speed by every protocol.
      {"1048576", 'X', "300", " 643.2"},
      {"1048576", 'Y', "300", " 643.2"},
      {"1048576", 'Z', "300", " 643.2"},
      {"1048576", 'M', "300", " 604.4"},
      {"1048576", 'X', "1200", " 163.8"},
      {"1048576", 'Y', "1200", " 163.8"},
      {"1048576", 'Z', "1200", " 163.8"},
      {"1048576", 'M', "1200", " 151.9"},
      {"1048576", 'X', "2400", " 89.5"},
      {"1048576", 'Y', "2400", " 87.3"},
      {"1048576", 'Z', "2400", " 83.9"},
      {"1048576", 'M', "2400", " 80.8"},
      {"1048576", 'X', "9600", " 23.4"},
      {"1048576", 'Y', "9600", " 23.4"},
      {"1048576", 'Z', "9600", " 23.4"},
      {"1048576", 'M', "9600", " 23.2"},
      {"1048576", 'X', "19200", " 12.7"},
      {"1048576", 'Y', "19200", " 12.7"},
      {"1048576", 'Z', "19200", " 12.7"},
      {"1048576", 'M', "19200", " 12.5"},
      {"1048576", 'X', "38400", " 7.7"},
      {"1048576", 'Y', "38400", " 7.7"},
      {"1048576", 'Z', "38400", " 7.7"},
      {"1048576", 'M', "38400", " 7.4"},
      // The worked examples.
      {"12288", 'Y', "2400", " 3"},
      {"1000", 'Z', "38400", " 2"},
      // Unknown speeds and sizes without digits cost the two minutes only.
      {"1048576", 'X', "4800", " 2"},
      {"1048576", 'Z', "4800", " 2"},
      {"1048576", 'M', "4800", " 2"},
      {"1048576", 'Z', "", " 2"},
      {"1048576", 'Z', "FAST", " 2"},
      {"", 'Z', "2400", " 2"},
      {"n/a", 'Y', "300", " 2"},
      // A quarter minute is an exact half of a tenth and goes down to the even tenth; 0.35 up.
      {"3200", 'Z', "2400", " 2.2"},
      {"4480", 'Z', "2400", " 2.4"},
      // Past the reach of a 16-bit count of tenths the estimate keeps its size.
      {"5400000", 'Z', "300", " 3304.1"},
      {"5400000", 'M', "300", " 3104"},
      {"1000000000", 'Z', "300", " 611500.1"},
      {"100000000000", 'Z', "300", " 6.114982E+07"},
  };
  for (const auto& c : cases) {
    s.Values.Caller[kLineSpeed] = c.speed;
    TakeCallerCounts(s.Values);
    const TransferPlan plan =
        BuildPlan(s.Values, Entry("DEMO.ZIP", c.size, "/srv/files"), *FindProtocol(c.letter));
    EXPECT_EQ(NumberText(plan.EstimateMinutes), c.shown) << c.size << " by " << c.letter << " at " << c.speed;
  }
}

TEST_F(DownloadTest, ProtocolTableAndLetters) {
  std::string menu;
  for (const auto& p : ProtocolChoices()) menu += (menu.empty() ? "" : "  ") + std::string(p.MenuEntry);
  EXPECT_EQ(menu, "(X) Xmodem  (Y) Ymodem  (Z) Zmodem  (M) Zmax");
  EXPECT_EQ(menu.size(), 44u);
  EXPECT_EQ(FindProtocol('Z')->Label, " Z-MODEM");
  EXPECT_EQ(FindProtocol('M')->Label, " Z-MAX");
  EXPECT_EQ(FindProtocol('M')->ShownName, "Zmax");
  EXPECT_EQ(FindProtocol('Q'), nullptr);
  EXPECT_EQ(FindProtocol('z'), nullptr);  // the prompt upper-cases first
}

// A line that turns LF into CR LF keeps only the protocols whose sender escapes control bytes;
// the download link comes last where the protocols all pass, first where some are kept out.
TEST_F(DownloadTest, ALineThatRewritesLineEndsIsOfferedOnlyWhatPassesIt) {
  struct Case {
    bool rewritten;
    bool web_link;
    std::string offered;  // the letters, in the menu's order
    bool recoded = false;  // the board re-encodes every byte (and rewrites line ends)
  };
  for (const Case& c : {Case{false, false, "XYZM"}, Case{true, false, "ZM"}, Case{false, true, "XYZMW"},
                        Case{true, true, "WZM"}, Case{true, true, "W", true},
                        // without a link to give, what the rewritten line ends leave
                        Case{true, false, "ZM", true}}) {
    std::string letters;
    for (const ProtocolChoice* p : OfferedProtocols(c.rewritten, c.web_link, c.recoded)) letters += p->Letter;
    EXPECT_EQ(letters, c.offered) << c.rewritten << c.web_link;
    for (char letter : std::string("XYZMWQ")) {
      const bool offered = c.offered.find(letter) != std::string::npos;
      const ProtocolChoice* row = letter == 'W' ? &WebLinkChoice() : FindProtocol(letter);
      EXPECT_EQ(FindOfferedProtocol(letter, c.rewritten, c.web_link, c.recoded), offered ? row : nullptr)
          << letter << " " << c.rewritten << c.web_link;
    }
  }
  // The ledger names it "web"; it is estimated as Zmodem at the caller's speed.
  EXPECT_EQ(WebLinkChoice().ShownName, "web");
  EXPECT_EQ(WebLinkChoice().Rates, FindProtocol('Z')->Rates);
}

TEST_F(DownloadTest, SendCommandNamesTheBatchFileSpeedPortAndRestoredFile) {
  const TransferPlan plan =
      BuildPlan(s.Values, Entry("DEMO.ZIP", "1048576", "/srv/FILES"), *FindProtocol('Z'));
  EXPECT_EQ(plan.SendCommand, (std::vector<std::string>{"ztapeup", "2400", "2", "/srv/FILES/DEMO.ZIP"}));
  EXPECT_EQ(plan.SizeBytes, 1048576.0f);
  EXPECT_EQ(plan.Protocol, FindProtocol('Z'));

  // A local start has no caller file: no port, so the digit is an empty argument of its own.
  s.Values.Caller[kComPort] = "";
  const TransferPlan local = BuildPlan(s.Values, Entry("a.b", "1", "/srv/x"), *FindProtocol('X'));
  EXPECT_EQ(local.SendCommand, (std::vector<std::string>{"xtapeup", "2400", "", "/srv/x/a.b"}));
}

// Start-up finds each area's restore folder from the door's home, as the sysop wrote it for DOS.
TEST_F(DownloadTest, RestorePathsAreFoundFromTheHomeFolder) {
  ASSERT_EQ(::mkdir(board.Path("Restored").c_str(), 0755), 0);
  const struct {
    std::string written, found;
  } cases[] = {{"\\srv\\FILES\\", "/srv/FILES"},
               {"restored\\games", board.dir + "/Restored/games"},  // relative, letter case ignored
               {"", board.dir}};                                    // none: the home itself
  for (const auto& c : cases) {
    DoorSettings settings = s.Values.Settings;
    settings.Areas[2].RestorePath = c.written;
    ResolveFolders(settings, board.dir);
    EXPECT_EQ(settings.Areas[2].RestorePath, c.found) << c.written;
  }
}

TEST_F(DownloadTest, CatalogueNamesThatWouldLeaveTheRestorePathAreRefused) {
  for (const std::string name : {"GAMES.ZIP", "README.", "...", "A..B.C", "-RF.TXT"})
    EXPECT_TRUE(RestorableName(name)) << name;
  for (const std::string name : {"..", ".", "", "../X.ZIP", "A/B.ZIP", "..\\X.ZIP", "/ETC.PWD"})
    EXPECT_FALSE(RestorableName(name)) << name;
}

TEST_F(DownloadTest, RestoreCallIsAnArgumentVectorInTheTapeDirectory) {
  const std::string tape = board.dir + "/tape";
  ASSERT_EQ(::mkdir(tape.c_str(), 0755), 0);
  board.Write("tape/Tape", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(board.Path("tape/Tape").c_str(), 0755), 0);
  board.Write("tape/no.txt", "N\r\n");
  TakeProgramFiles(s);
  EnterDirectory(s.State, s.Values.Settings.TapeDir);
  // The name with a blank and a quote stays one argument; nothing reads it as a command.
  const ProgramCall call = RestoreCall(s, Entry("MY FILE;'X'.ZIP", "1", "/srv"), "/srv/MY FILE;'X'.ZIP");
  EXPECT_EQ(call.Argv, (std::vector<std::string>{tape + "/Tape", "RESTORE", "/srv/MY FILE;'X'.ZIP", "/V=3"}));
  EXPECT_EQ(call.Directory, tape);
  EXPECT_EQ(call.StdinPath, tape + "/no.txt");
  EXPECT_TRUE(call.StdoutToNull);
}

TEST_F(DownloadTest, TapeUtilityIsLookedForOnThePathWhenTheTapeDirectoryHasNone) {
  ASSERT_EQ(::mkdir(board.Path("tape").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(board.Path("bin1").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(board.Path("bin2").c_str(), 0755), 0);
  board.Write("bin1/TAPE", "not runnable");  // not executable: passed over
  board.Write("bin2/tape", "#!/bin/sh\n");
  ASSERT_EQ(::chmod(board.Path("bin2/tape").c_str(), 0755), 0);
  s.Devices.Env = [&](const std::string& name) {
    return name == "PATH" ? board.Path("bin1") + ":" + board.Path("bin2") : "";
  };
  TakeProgramFiles(s);
  EnterDirectory(s.State, s.Values.Settings.TapeDir);
  EXPECT_EQ(RestoreCall(s, Entry("A.B", "1", "/srv"), "/srv/A.B").Argv[0], board.Path("bin2/tape"));
}

TEST_F(DownloadTest, SendCallTakesTheBatchFileOfTheProtocolDirectoryIgnoringCase) {
  ASSERT_EQ(::mkdir(board.Path("protocols").c_str(), 0755), 0);
  board.Write("protocols/ZTAPEUP", "#!/bin/sh\n");
  TakeProgramFiles(s);
  EnterDirectory(s.State, s.Values.Settings.ProtocolDir);
  const TransferPlan plan = BuildPlan(s.Values, Entry("DEMO.ZIP", "5", "/srv"), *FindProtocol('Z'));
  const ProgramCall call = SendCall(s.Values, s.State, plan, -1);
  EXPECT_EQ(call.Argv,
            (std::vector<std::string>{board.Path("protocols/ZTAPEUP"), "2400", "2", "/srv/DEMO.ZIP"}));
  EXPECT_EQ(call.Directory, board.Path("protocols"));
  // No line (a local start has none): nowhere to send.
  EXPECT_EQ(call.StdinFd, -1);
  EXPECT_TRUE(call.StdinPath.empty());
  EXPECT_TRUE(call.StdoutToNull);
}

TEST_F(DownloadTest, EnterDirectoryFailsLikeAFileOperationOnAMissingFolder) {
  EXPECT_THROW(EnterDirectory(s.State, board.Path("nowhere")), RunError);
  board.Write("plain", "x");
  EXPECT_THROW(EnterDirectory(s.State, board.Path("plain")), RunError);
  EXPECT_EQ(s.State.CurrentDir, board.dir);  // where it was before
  ASSERT_EQ(::mkdir(board.Path("protocols").c_str(), 0755), 0);
  EnterDirectory(s.State, s.Values.Settings.ProtocolDir);
  EXPECT_EQ(s.State.CurrentDir, board.Path("protocols"));
}

// A full disk or a spent quota is the board's "Disk full", so that the sysop looks for space,
// not for a missing file.
TEST(FileErrors, EachErrnoHasTheBoardsNumber) {
  const struct {
    int err;
    int code;
    const char* message;
  } cases[] = {
      {ENOSPC, 61, "Disk full"},
      {EDQUOT, 61, "Disk full"},
      {ENOENT, 53, "File not found"},
      {EROFS, 70, "Permission denied"},
      {EISDIR, 64, "Bad file name specified"},
      {EIO, 57, "Comm Port I/O Error"},
  };
  for (const auto& c : cases) {
    const RunError error = FileError("/board/users.dat", c.err);
    EXPECT_EQ(error.Code, c.code) << c.err;
    EXPECT_EQ(ErrorMessage(error.Code), c.message) << c.err;
    EXPECT_EQ(error.Detail, "/board/users.dat: " + std::string(std::strerror(c.err)));
  }
}

TEST_F(DownloadTest, MarkerLiesInTheProtocolDirectory) {
  ASSERT_EQ(::mkdir(board.Path("protocols").c_str(), 0755), 0);
  EXPECT_EQ(TransferMarkerPath(s.Values), board.Path("protocols/transfer.bad"));
  board.Write("protocols/TRANSFER.BAD", "");  // a batch file's own spelling is found too
  EXPECT_EQ(TransferMarkerPath(s.Values), board.Path("protocols/TRANSFER.BAD"));
}

// The user file: three records of patterned bytes, the caller's (number 2) with counters set.
struct UserRecordTest : DownloadTest {
  std::string fixture;

  void SetUp() override {
    DownloadTest::SetUp();
    for (int i = 0; i < 3 * 128; ++i) fixture += static_cast<char>((i * 37 + 11) & 0xff);
    UserRecordBytes record = RecordOf(fixture, 2);
    WriteReal(record, 89, 3);
    WriteReal(record, 93, 1000);
    WriteReal(record, 97, 50000);
    WriteWord(record, 122, 3);
    fixture.replace(128, 128, reinterpret_cast<const char*>(record.data()), 128);
    ::unlink(board.Path("users.dat").c_str());
    board.Write("USERS.DAT", fixture);
    s.Values.Limits.UserFilePath = board.Path("USERS.DAT");  // as start-up found it
    GiveUserNumber("2");
  }

  // The caller's user number as the drop file gives it, taken as start-up takes it.
  void GiveUserNumber(const std::string& text) {
    s.Values.Caller[kUserNumber] = text;
    TakeUserNumber(s.Values);
  }

  UserRecordBytes Record(int n) const { return RecordOf(board.Read("USERS.DAT"), n); }

  // Every byte of the file but the four counters of record `n` is as the fixture had it.
  void ExpectOnlyCountersChanged(int n) const {
    const std::string file = board.Read("USERS.DAT");
    ASSERT_EQ(file.size(), fixture.size());
    for (std::size_t i = 0; i < file.size(); ++i) {
      const std::size_t at = i - (n - 1) * 128;
      const bool counter =
          i >= std::size_t((n - 1) * 128) && ((at >= 89 && at < 101) || at == 122 || at == 123);
      if (!counter) {
        ASSERT_EQ(file[i], fixture[i]) << "byte " << i;
      }
    }
  }
};

TEST_F(UserRecordTest, TransfersAddTheirFilesAndSizesLittleEndian) {
  // One 5000-byte file, with 20000 bytes fetched today before the door: the day's total is
  // 25000, but the record already holds the 20000 and gains only the file.
  s.Tally.SessionDownloads = 1;
  s.Tally.BytesToday = 25000;
  s.Tally.SessionBytes = 5000;
  EXPECT_EQ(UpdateUserRecord(s), "");
  UserRecordBytes r = Record(2);
  EXPECT_EQ(ReadReal(r, 89), 4.0f);
  EXPECT_EQ(ReadReal(r, 93), 6000.0f);
  EXPECT_EQ(ReadReal(r, 97), 55000.0f);
  EXPECT_EQ(ReadWord(r, 122), 4);
  // The bytes themselves: 55000.0f is 0x4756D800, least significant first; the word 4 is 04 00.
  EXPECT_EQ(std::vector<int>(r.begin() + 97, r.begin() + 101), (std::vector<int>{0x00, 0xD8, 0x56, 0x47}));
  EXPECT_EQ(std::vector<int>(r.begin() + 122, r.begin() + 124), (std::vector<int>{0x04, 0x00}));
  ExpectOnlyCountersChanged(2);

  // A second file of 3000 bytes adds only itself.
  s.Tally.SessionDownloads = 2;
  s.Tally.BytesToday = 28000;
  s.Tally.SessionBytes = 8000;
  EXPECT_EQ(UpdateUserRecord(s), "");
  r = Record(2);
  EXPECT_EQ(ReadReal(r, 89), 5.0f);
  EXPECT_EQ(ReadReal(r, 93), 9000.0f);
  EXPECT_EQ(ReadReal(r, 97), 58000.0f);
  EXPECT_EQ(ReadWord(r, 122), 5);
  EXPECT_EQ(s.Tally.WrittenDownloads, 2);
  EXPECT_EQ(s.Tally.WrittenBytes, 8000);

  // A failed transfer after them changes nothing.
  const std::string before = board.Read("USERS.DAT");
  EXPECT_EQ(UpdateUserRecord(s), "");
  EXPECT_EQ(board.Read("USERS.DAT"), before);
}

// A file above 16 MiB is added whole to a real that holds it exactly (a multiple of its step),
// and rounded once, as it is stored, where the real cannot.
TEST_F(UserRecordTest, LargeFilesAreRoundedOnlyAsTheRealIsWritten) {
  board.Write("USERS.DAT", fixture);
  UserRecordBytes record = Record(2);
  WriteReal(record, 93, 0);
  WriteReal(record, 97, 16777216.0f);
  std::string file = fixture;
  file.replace(128, 128, reinterpret_cast<const char*>(record.data()), 128);
  board.Write("USERS.DAT", file);
  s.Tally.SessionDownloads = 1;
  s.Tally.SessionBytes = 16777218;
  s.Tally.BytesToday = 16777218;
  EXPECT_EQ(UpdateUserRecord(s), "");
  EXPECT_EQ(ReadReal(Record(2), 93), 16777218.0f);
  EXPECT_EQ(ReadReal(Record(2), 97), 33554432.0f);  // 33554434 to the nearest real
}

// The word holds no more than 32767: a count already there stays there rather than turning
// into a large negative number, while the reals go on counting.
TEST_F(UserRecordTest, TheWholeNumberCounterStopsAtItsCeiling) {
  for (const std::int16_t start : {std::int16_t{32767}, std::int16_t{32766}}) {
    board.Write("USERS.DAT", fixture);
    UserRecordBytes record = Record(2);
    WriteWord(record, 122, start);
    std::string file = fixture;
    file.replace(128, 128, reinterpret_cast<const char*>(record.data()), 128);
    board.Write("USERS.DAT", file);
    s.Tally = DownloadTally{};
    s.Tally.SessionDownloads = 2;
    s.Tally.SessionBytes = 5000;
    EXPECT_EQ(UpdateUserRecord(s), "");
    EXPECT_EQ(ReadWord(Record(2), 122), 32767) << start;
    EXPECT_EQ(ReadReal(Record(2), 89), 5.0f) << start;
  }
}

TEST_F(UserRecordTest, UserNumberWithALeadingBlankNamesItsRecord) {
  std::string big;
  for (int i = 0; i < 12 * 128; ++i) big += static_cast<char>(i & 0xff);
  board.Write("USERS.DAT", big);
  GiveUserNumber(" 12");
  s.Tally.SessionDownloads = 1;
  s.Tally.SessionBytes = 100;
  EXPECT_EQ(UpdateUserRecord(s), "");
  const std::string file = board.Read("USERS.DAT");
  ASSERT_EQ(file.size(), big.size());
  UserRecordBytes r{};
  for (int i = 0; i < 128; ++i) r[i] = static_cast<unsigned char>(file[1408 + i]);
  UserRecordBytes old{};
  for (int i = 0; i < 128; ++i) old[i] = static_cast<unsigned char>(big[1408 + i]);
  EXPECT_EQ(ReadReal(r, 93), ReadReal(old, 93) + 100);
  EXPECT_EQ(ReadWord(r, 122), ReadWord(old, 122) + 1);
  EXPECT_EQ(file.substr(0, 1408), big.substr(0, 1408));
}

TEST_F(UserRecordTest, ALocalStartDoesNotOpenTheFile) {
  // A folder in the file's place: opening it to write fails, and the sysop is told.
  ASSERT_EQ(::mkdir(board.Path("folder").c_str(), 0755), 0);
  s.Values.Limits.UserFilePath = board.Path("folder");
  s.Values.Run.LocalStart = true;
  s.Tally.SessionDownloads = 1;
  s.Tally.SessionBytes = 5000;
  EXPECT_EQ(UpdateUserRecord(s), "");
  s.Values.Run.LocalStart = false;
  EXPECT_NE(UpdateUserRecord(s).find("cannot open " + board.Path("folder") + ": Is a directory"),
            std::string::npos);
}

TEST_F(UserRecordTest, RecordsThatDoNotExistAreNotMadeUp) {
  s.Tally.SessionDownloads = 1;
  s.Tally.SessionBytes = 5000;
  for (const std::string number : {"4", "0", "-1", "", "40000"}) {
    GiveUserNumber(number);
    EXPECT_NE(UpdateUserRecord(s).find("the downloads were not added"), std::string::npos) << number;
    EXPECT_EQ(board.Read("USERS.DAT"), fixture) << number;
    EXPECT_EQ(s.Tally.WrittenDownloads, 0);
  }
  // Half a record at the end is no record either.
  board.Write("USERS.DAT", fixture.substr(0, 128 + 64));
  GiveUserNumber("2");
  EXPECT_NE(UpdateUserRecord(s).find("has no record 2"), std::string::npos);
  EXPECT_EQ(board.Read("USERS.DAT"), fixture.substr(0, 128 + 64));

  // A missing file stays missing; the owed downloads go with the next write that finds the record.
  ::unlink(board.Path("USERS.DAT").c_str());
  EXPECT_NE(UpdateUserRecord(s).find("is missing"), std::string::npos);
  EXPECT_FALSE(board.Exists("USERS.DAT"));
  EXPECT_FALSE(board.Exists("users.dat"));
  board.Write("USERS.DAT", fixture);
  s.Tally.SessionDownloads = 2;
  s.Tally.SessionBytes = 8000;
  EXPECT_EQ(UpdateUserRecord(s), "");
  EXPECT_EQ(ReadReal(Record(2), 89), 5.0f);
  EXPECT_EQ(ReadReal(Record(2), 97), 58000.0f);
}

}  // namespace
}  // namespace tardex::testing
