// Whole downloads over fake devices: from the protocol prompt (or from "D" at the main menu)
// through the restore, the transfer, the result and the last question, with the programs the
// door would start recorded by the fake runner.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "door/core/records/errors.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/core/spine/watchdogs.hpp"
#include "door/core/startup/settings.hpp"
#include "door/core/startup/start_up.hpp"
#include "door/download/eligibility.hpp"
#include "door/download/protocol.hpp"
#include "door/download/transfer.hpp"
#include "door/flow/session_flow.hpp"
#include "door/ledger/ledger_report.hpp"
#include "door/ledger/sqlite_ledger.hpp"
#include "door/sysop/hot_keys.hpp"
#include "door/sysop/status_bar.hpp"
#include "formats/user_record.hpp"
#include "tests/support/fakes.hpp"
#include "tests/support/session_texts.hpp"

// A disk that turns writes away: while g_refused_writes is above zero, each positioned write to
// the file named g_refusing_file (the user file, whose record is written so) fails with EROFS, as
// on a file system remounted read-only. Every other pwrite of this test program, the ledger's
// among them, goes to the C library's.
static int g_refused_writes = 0;
static std::string g_refusing_file;

static bool WritesTo(int fd, const std::string& path) {
  char target[4096];
  const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target);
  return n > 0 && std::string(target, static_cast<std::size_t>(n)) == path;
}

extern "C" ssize_t pwrite(int fd, const void* buf, size_t count, off_t offset) {
  using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
  static const Pwrite next = reinterpret_cast<Pwrite>(::dlsym(RTLD_NEXT, "pwrite"));
  if (g_refused_writes > 0 && WritesTo(fd, g_refusing_file)) {
    --g_refused_writes;
    errno = EROFS;
    return -1;
  }
  return next(fd, buf, count, offset);
}

namespace tardex::testing {
namespace {

const std::string kReceiveNow =
    "  If using a protocol other than ZMODEM, Then activate your recieve Key Now!";
const std::string kSuccess = "YOUR FILE TRANSFER";
const std::string kFailure = "SORRY, YOUR FILE TRANSFER";

// The outcome of every row of the ledger, in the order written.
std::vector<std::string> LedgerOutcomes(const Board& board) {
  sqlite3* db = nullptr;
  std::vector<std::string> outcomes;
  if (sqlite3_open_v2(board.Path("tardex.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT outcome || ' ' || succeeded || ' ' || bytes FROM downloads ORDER BY id",
                       -1, &query, nullptr);
    while (query && sqlite3_step(query) == SQLITE_ROW)
      outcomes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return outcomes;
}

struct DownloadSession : ::testing::Test {
  Board board;
  std::unique_ptr<DoorRun> door;
  std::string users;  // the user file as the test wrote it

  void SetUp() override {
    ASSERT_TRUE(SetUpDownloads(board));
    board.SetCallerLine(kMinutesLeft, "120");
    board.SetCallerLine(kKbAllowed, "2000");  // 2048000 bytes a day
    board.SetCallerLine(kDownloadedToday, "20000");
    board.Write("TLIST1.TXT",
                CatalogueLine("DEMO", "ZIP", "1048576") + CatalogueLine("SMALL", "TXT", "5000") +
                    CatalogueLine("MID", "ZIP", "990000") + CatalogueLine("BIG", "ZIP", "3000000") +
                    CatalogueLine("HUGE", "ZIP", "2000000") + CatalogueLine("ZEROS", "DAT", "00") +
                    CatalogueLine(".", "", "100") + CatalogueLine("../../et", "c", "100"));
    // Two records of patterned bytes; the caller is number 2 and has fetched nothing yet.
    users = PatternedUserFile(2, {2});
    board.Write("users.dat", users);
    door = std::make_unique<DoorRun>(board);
  }

  std::string Caller() const { return door->Caller(); }
  ProgramCall& Call(std::size_t i) { return door->runner.calls.at(i); }
  std::string Restored(const std::string& name) const { return board.Path("restored/games/" + name); }

  // The caller's record, read back.
  UserRecordBytes Record() const { return RecordOf(board.Read("users.dat"), 2); }

  // Title screen, then "D" and a file name, then the protocol.
  void Requests(const std::string& name, const std::string& protocol) {
    CallerAnswers(*door, {"d\r"});
    ThenAsksFor(name, protocol);
  }
  // At the file prompt: a file name, then the protocol.
  void ThenAsksFor(const std::string& name, const std::string& protocol) {
    door->waiter.CallerTypes(kFilePrompt, name + "\r");
    door->waiter.CallerTypes(kProtocolPrompt, protocol + "\r");
  }
  // Several names at once: the batch screen's Y, then the protocol.
  void RequestsBatch(const std::string& names, const std::string& protocol) {
    CallerAnswers(*door, {"d\r"});
    door->waiter.CallerTypes(kFilePrompt, names + "\r");
    door->waiter.CallerTypes("Your choice: ", "y\r");
    door->waiter.CallerTypes(kProtocolPrompt, protocol + "\r");
  }
  // At the file prompt: Q, then X at the menu.
  void ThenQuits() {
    door->waiter.CallerTypes(kFilePrompt, "q\r");
    door->waiter.CallerTypes(kMenuPrompt, "x\r");
  }
  void ThenSends() { door->waiter.CallerTypes(kReadyToSend, " "); }
  void ThenAnswers(const std::string& answer) { door->waiter.CallerTypes(kAnotherFile, answer + "\r"); }

  // The batch file leaves its marker, as after a cancelled transfer.
  void BatchFails() {
    door->runner.effect = [this](const ProgramCall& call) {
      if (call.Argv.at(0).find("tapeup") != std::string::npos) board.Write("protocols/transfer.bad", "");
    };
  }
};

TEST_F(DownloadSession, ZmodemFromTheMenuThroughRestoreTransferAndCount) {
  // Where the caller's output stood when each program was started.
  std::vector<std::size_t> sent_at;
  door->runner.effect = [&](const ProgramCall&) { sent_at.push_back(Caller().size()); };
  Requests("demo.zip", "z");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = Caller();

  // The protocol's name and the estimate in the box's white fields.
  EXPECT_NE(caller.find("\x1b[9H\x1b[36CZmodem\x1b[10H\x1b[36C 83.9\x1b[22H\x1b[1C"), std::string::npos);
  EXPECT_NE(caller.find("\x1b[1;32;40m\x1b[21H\x1b[1C" + std::string(75, ' ')), std::string::npos);

  ASSERT_EQ(door->runner.calls.size(), 2u);
  const ProgramCall& tape = Call(0);
  EXPECT_EQ(tape.Argv,
            (std::vector<std::string>{board.Path("tape/TAPE"), "RESTORE", Restored("DEMO.ZIP"), "/V=1"}));
  EXPECT_EQ(tape.Directory, board.Path("tape"));
  EXPECT_EQ(tape.StdinPath, board.Path("tape/NO.TXT"));
  EXPECT_TRUE(tape.StdoutToNull);
  const ProgramCall& batch = Call(1);
  EXPECT_EQ(batch.Argv,
            (std::vector<std::string>{board.Path("protocols/ztapeup"), "2400", "1", Restored("DEMO.ZIP")}));
  EXPECT_EQ(batch.Directory, board.Path("protocols"));

  // The restoring notice before the restore; the ready box, its key and the warning before the send.
  const std::string before_tape = caller.substr(0, sent_at.at(0));
  EXPECT_NE(before_tape.find("The Tape Drive is Restoring your file."), std::string::npos);
  EXPECT_EQ(before_tape.find(kReadyToSend), std::string::npos);
  const std::string before_batch = caller.substr(sent_at.at(0), sent_at.at(1) - sent_at.at(0));
  EXPECT_NE(before_batch.find("\x1b[1;37;44m\x1b[9H\x1b[36CDEMO.ZIP"), std::string::npos);
  EXPECT_NE(before_batch.find("\x1b[1;37;44m\x1b[10H\x1b[34CVIA   Z-MODEM"), std::string::npos);
  EXPECT_NE(before_batch.find(kAnyKey), std::string::npos);
  EXPECT_EQ(before_batch.substr(before_batch.size() - kReceiveNow.size()), kReceiveNow);

  // Success: the day's figures count the bytes fetched before the door, the record gains the file.
  const std::string after = caller.substr(sent_at.at(1));
  EXPECT_NE(after.find("\x1b[5;32mYOUR FILE TRANSFER"), std::string::npos);
  const std::string stats = "TODAYS D/L STATS ARE :  1 DOWNLOADS       1068576 TOTAL BYTES ";
  EXPECT_NE(after.find("\x1b[1;35;40m\x1b[22H\x1b[9C" + stats + "\r\n"), std::string::npos);
  EXPECT_NE(after.find("\x1b[1;31;40m\x1b[18H\x1b[24C" + kAnotherFile), std::string::npos);
  EXPECT_NE(after.find("\x1b[1;33;40m\x1b[19H\x1b[24CY for Yes, X to Exit, M for Menu"), std::string::npos);
  EXPECT_EQ(door->session.Tally.SessionDownloads, 1.0f);
  EXPECT_EQ(door->session.Tally.BytesToday, 1068576.0f);
  const UserRecordBytes r = Record();
  EXPECT_EQ(ReadReal(r, 89), 1.0f);
  EXPECT_EQ(ReadReal(r, 93), 1048576.0f);
  EXPECT_EQ(ReadReal(r, 97), 1048576.0f);
  EXPECT_EQ(ReadWord(r, 122), 1);
  EXPECT_NE(caller.find("Leaving Tape D/L Door"), std::string::npos);

  // A whole download runs without the pager stopping it.
  EXPECT_EQ(caller.find("PRESS ENTER TO CONTINUE"), std::string::npos);
  EXPECT_EQ(door->session.State.CurrentDir, board.dir);
}

TEST_F(DownloadSession, AMarkerFromTheBatchFileMeansFailureAndNothingIsCounted) {
  BatchFails();
  Requests("SMALL.TXT", "x");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = Caller();
  EXPECT_NE(caller.find("\x1b[5;31mSORRY, YOUR FILE TRANSFER"), std::string::npos);
  EXPECT_EQ(caller.find("\x1b[5;32mYOUR FILE TRANSFER"), std::string::npos);
  EXPECT_NE(caller.find("TODAYS D/L STATS ARE :  0 DOWNLOADS       0 TOTAL BYTES "), std::string::npos);
  EXPECT_FALSE(board.Exists("protocols/transfer.bad"));
  EXPECT_EQ(board.Read("users.dat"), users);
  EXPECT_EQ(Call(1).Argv.at(0), board.Path("protocols/xtapeup"));
}

// A marker left from before (a door killed before it tested it) is gone before the batch file
// starts: only the transfer that runs now decides.
TEST_F(DownloadSession, AMarkerLeftFromBeforeIsRemovedBeforeTheTransfer) {
  board.Write("protocols/TRANSFER.BAD", "");
  bool marker_at_send = true;
  door->runner.effect = [&](const ProgramCall& call) {
    if (call.Argv.at(0).find("tapeup") != std::string::npos)
      marker_at_send = board.Exists("protocols/TRANSFER.BAD") || board.Exists("protocols/transfer.bad");
  };
  Requests("SMALL.TXT", "y");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(door->Run(), 0);
  EXPECT_FALSE(marker_at_send);
  EXPECT_NE(Caller().find(kSuccess), std::string::npos);
  EXPECT_EQ(Caller().find(kFailure), std::string::npos);
  EXPECT_EQ(door->session.Tally.SessionDownloads, 1);
  EXPECT_EQ(ReadReal(Record(), 97), 5000.0f);
}

// A marker the door may not remove could only turn the transfer into a failure: nothing is sent,
// and the sysop learns which file stood in the way.
TEST_F(DownloadSession, AMarkerThatCannotBeRemovedStopsBeforeTheTransfer) {
  ASSERT_EQ(::mkdir(board.Path("protocols/transfer.bad").c_str(), 0755), 0);
  board.Write("protocols/transfer.bad/keep", "");
  Requests("SMALL.TXT", "z");
  ThenSends();
  EXPECT_EQ(door->Run(), 0);
  EXPECT_EQ(door->runner.calls.size(), 1u);  // the restore only
  EXPECT_EQ(Caller().find(kSuccess), std::string::npos);
  EXPECT_EQ(board.Read("users.dat"), users);
  EXPECT_NE(board.Read("tardex.err").find(board.Path("protocols/transfer.bad") + ": Is a directory"),
            std::string::npos);
}

TEST_F(DownloadSession, ABatchFileThatCannotStartIsAFailedTransfer) {
  struct Refusing : FakeRunner {
    std::optional<std::string> Run(const ProgramCall& call) override {
      FakeRunner::Run(call);
      return call.Argv[0] + ": No such file or directory";
    }
  };
  Refusing refusing;
  // The file stands restored from before, so the batch file is asked for all the same.
  board.Write("restored/games/SMALL.TXT", std::string(5000, 's'));
  DoorRun run(board);
  Session s(run.console, run.clock, run.waiter, refusing, run.opener);
  s.State.CurrentDir = board.dir;
  CallerFetches(run, "SMALL.TXT", "m");
  EXPECT_EQ(RunDoor(s, ""), 0);
  EXPECT_EQ(refusing.calls.size(), 2u);
  EXPECT_NE(run.Caller().find(kFailure), std::string::npos);
  EXPECT_EQ(s.Tally.SessionDownloads, 0.0f);
  EXPECT_NE(run.console.screen.find("TAPE did not run"), std::string::npos);
  EXPECT_NE(run.console.screen.find("The protocol batch file did not run"), std::string::npos);
  EXPECT_EQ(board.Read("users.dat"), users);
  // The line opened for the batch file is the door's again, though the file never ran.
  EXPECT_EQ(run.opener.line->opened_for_programs, 1);
  EXPECT_EQ(run.opener.line->transfers_ended, 1);
}

// A line that cannot be given to the batch file (it hung up as the transfer began) is a failed
// transfer whose note says so; nothing was lent, so nothing is given back.
TEST_F(DownloadSession, ALineThatCannotBeGivenToTheBatchFileIsAFailedTransfer) {
  DoorRun run(board);
  run.opener.line->refuses_programs = true;
  CallerFetches(run, "SMALL.TXT");
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.runner.calls.size(), 1u);  // the restore only
  EXPECT_NE(run.Caller().find(kFailure), std::string::npos);
  EXPECT_EQ(run.session.Tally.SessionDownloads, 0.0f);
  EXPECT_NE(run.console.screen.find("the caller's line could not be opened for it: the line is gone"),
            std::string::npos)
      << run.console.screen;
  EXPECT_EQ(run.opener.line->transfers_ended, 0);
}

// The session can end at the first line after the batch file: the download is on record by then.
TEST_F(DownloadSession, ACallerGoneRightAfterTheTransferIsStillCounted) {
  struct Case {
    const char* what;
    std::function<void(DoorRun&)> during_transfer;
    std::string ending;
  };
  const std::vector<Case> cases = {
      {"hang-up", [](DoorRun& run) { run.opener.line->carrier = false; }, "Carrier Dropped"},
      {"time up", [](DoorRun& run) { run.clock.now += 3 * 3600; }, kTimeUp},
  };
  for (const auto& c : cases) {
    board.Write("users.dat", users);
    door = std::make_unique<DoorRun>(board);
    door->runner.effect = [&](const ProgramCall& call) {
      if (call.Argv.at(0).find("tapeup") != std::string::npos) c.during_transfer(*door);
    };
    Requests("SMALL.TXT", "z");
    ThenSends();
    EXPECT_EQ(door->Run(), 0) << c.what;
    EXPECT_NE(door->console.screen.find(c.ending), std::string::npos) << c.what;
    EXPECT_EQ(Caller().find(kAnotherFile), std::string::npos) << c.what;
    EXPECT_EQ(ReadWord(Record(), 122), 1) << c.what;
    EXPECT_EQ(ReadReal(Record(), 93), 5000.0f) << c.what;
  }
}

// The batch file may end before the door sees that the caller went: the hang-up made the transfer
// fail and left the marker. Such a transfer is interrupted all the same, not failed, whichever of
// the two noticed first; nothing is counted and the result screen never goes out.
TEST_F(DownloadSession, ACallerGoneWhenTheBatchFileFailsIsAnInterruptedDownload) {
  struct Case {
    const char* what;
    std::function<void(DoorRun&)> gone;
    bool carrier_dropped;  // what the sysop's screen says; not for the board's own end
  };
  const std::vector<Case> cases = {
      {"hang-up", [](DoorRun& run) { run.opener.line->carrier = false; }, true},
      {"the board's end signal", [](DoorRun& run) { run.waiter.end_requested = true; }, false},
  };
  for (const auto& c : cases) {
    board.Write("users.dat", users);
    door = std::make_unique<DoorRun>(board);
    door->runner.effect = [&](const ProgramCall& call) {
      if (call.Argv.at(0).find("tapeup") == std::string::npos) return;
      board.Write("protocols/transfer.bad", "");
      c.gone(*door);
    };
    Requests("SMALL.TXT", "z");
    ThenSends();
    ThenAnswers("x");
    EXPECT_EQ(door->Run(), 0) << c.what;
    EXPECT_EQ(door->console.screen.find("Carrier Dropped") != std::string::npos, c.carrier_dropped) << c.what;
    EXPECT_EQ(Caller().find(kFailure), std::string::npos) << c.what;
    EXPECT_EQ(Caller().find(kAnotherFile), std::string::npos) << c.what;
    EXPECT_EQ(board.Read("users.dat"), users) << c.what;
    EXPECT_EQ(LedgerOutcomes(board), std::vector<std::string>{"interrupted 0 5000"}) << c.what;
    ::unlink(board.Path("tardex.db").c_str());
  }
}

// A ledger that refuses the interrupted row has no result screen to say so: tardex.err does.
TEST_F(DownloadSession, AnInterruptedRowTheLedgerRefusesIsLogged) {
  struct Refusing : DownloadLedger {
    void Record(const DownloadRecord&) override { throw RunError{kDiskFull, "tardex.db: disk full"}; }
    long long Begin(const DownloadRecord& d) override { Record(d); return 0; }
    void Finish(long long, const DownloadRecord& d) override { Record(d); }
    DayTotals Day(const CalendarDay&, long long, const std::string&) override { return {}; }
  };
  door->runner.effect = [&](const ProgramCall& call) {
    if (call.Argv.at(0).find("tapeup") == std::string::npos) return;
    door->session.Devices.Ledger = std::make_unique<Refusing>();
    board.Write("protocols/transfer.bad", "");
    door->opener.line->carrier = false;
  };
  Requests("SMALL.TXT", "z");
  ThenSends();
  EXPECT_EQ(door->Run(), 0);
  EXPECT_NE(board.Read("tardex.err").find("Not in the ledger: tardex.db: disk full"), std::string::npos);
}

// While the tape utility or the batch file runs the door keeps watching. What ends the program
// ends the session the way it always does, within the second, and nothing is counted.
TEST_F(DownloadSession, AProgramThatRunsIsWatchedAndEndedWithTheSession) {
  struct Case {
    const char* what;
    const char* program;  // the one that takes its time: "TAPE" or "tapeup"
    double event_after;   // seconds into that program
    std::function<void(DoorRun&)> event;
    bool carrier_dropped;  // what the sysop's screen says; not for the board's own end
  };
  const std::vector<Case> cases = {
      {"hang-up in the transfer", "tapeup", 30, [](DoorRun& run) { run.opener.line->carrier = false; }, true},
      {"hang-up in the restore", "TAPE", 20, [](DoorRun& run) { run.opener.line->carrier = false; }, true},
      // The board taking its line back is neither a hang-up nor the end of the caller's time.
      {"the board's end signal", "tapeup", 30, [](DoorRun& run) { run.waiter.end_requested = true; }, false},
  };
  for (const auto& c : cases) {
    board.Write("users.dat", users);
    door = std::make_unique<DoorRun>(board);
    double started = 0;
    door->runner.lasts = [&](const ProgramCall& call) {
      if (call.Argv.at(0).find(c.program) == std::string::npos) return 0.0;
      started = door->clock.now;
      door->waiter.At(started + c.event_after, [&] { c.event(*door); });
      return 3600.0;
    };
    Requests("SMALL.TXT", "z");
    ThenSends();
    EXPECT_EQ(door->Run(), 0) << c.what;
    EXPECT_GE(door->clock.now - started, c.event_after) << c.what;
    EXPECT_LE(door->clock.now - started, c.event_after + 1) << c.what;
    // The board's end is taken neither for a hang-up nor for the end of the caller's time.
    EXPECT_EQ(door->console.screen.find("Carrier Dropped") != std::string::npos, c.carrier_dropped) << c.what;
    EXPECT_EQ(door->console.screen.find("TIME LIMIT EXCEEDED"), std::string::npos) << c.what;
    ASSERT_FALSE(door->runner.cut_short.empty()) << c.what;
    EXPECT_TRUE(door->runner.cut_short.back()) << c.what;
    EXPECT_EQ(Caller().find(kAnotherFile), std::string::npos) << c.what;
    EXPECT_EQ(Caller().find(kSuccess), std::string::npos) << c.what;
    EXPECT_EQ(board.Read("users.dat"), users) << c.what;
    EXPECT_EQ(door->opener.line->closes, 1) << c.what;
    // The attempt is in the ledger all the same, and the report counts it among the failed.
    EXPECT_EQ(LedgerOutcomes(board), std::vector<std::string>{"interrupted 0 5000"}) << c.what;
    SqliteLedger ledger(board.Path("tardex.db"), SqliteLedger::Mode::ReadOnly);
    EXPECT_NE(LedgerReport(ledger, {2026, 12, 22}, {2026, 12, 22}).find("2026-12-22        0       1"),
              std::string::npos)
        << c.what << LedgerReport(ledger, {2026, 12, 22}, {2026, 12, 22});
    ::unlink(board.Path("tardex.db").c_str());
  }
}

// The caller's time may run out in the middle of a transfer that the checks let through: the
// sender keeps the time the estimate gave it, counted from its start, then the session ends.
TEST_F(DownloadSession, TimeRunningOutInATransferEndsItOnceTheEstimateHasPassed) {
  // Five minutes: the deadline is four minutes after the start, and 5000 bytes by Zmodem at
  // 2400 are estimated at 2.4 minutes. The caller is slow to press the key at the ready screen.
  board.SetCallerLine(kMinutesLeft, "5");
  door = std::make_unique<DoorRun>(board);
  const double entry = door->clock.now;
  double started = 0;
  door->runner.lasts = [&](const ProgramCall& call) {
    if (call.Argv.at(0).find("tapeup") == std::string::npos) return 0.0;
    started = door->clock.now;
    return 3600.0;
  };
  Requests("SMALL.TXT", "z");
  door->waiter.At(entry + 150, [this] { door->opener.line->incoming.push_back(' '); });
  EXPECT_EQ(door->Run(), 0);
  ASSERT_GE(started, entry + 150);
  EXPECT_GT(door->clock.now, entry + 4 * 60);  // past the deadline
  EXPECT_GE(door->clock.now - started, 2.4 * 60);
  EXPECT_LE(door->clock.now - started, 2.4 * 60 + 4);  // with the notice's pause
  EXPECT_NE(door->console.screen.find(kTimeUp), std::string::npos);
  EXPECT_TRUE(door->runner.cut_short.back());
  EXPECT_EQ(board.Read("users.dat"), users);
}

// A long transfer that ends by itself is counted as any other.
TEST_F(DownloadSession, AWatchedTransferThatEndsByItselfIsCounted) {
  door->runner.lasts = [](const ProgramCall& call) {
    return call.Argv.at(0).find("tapeup") == std::string::npos ? 0.0 : 600.0;
  };
  Requests("SMALL.TXT", "z");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(door->Run(), 0);
  EXPECT_FALSE(door->runner.cut_short.back());
  EXPECT_NE(Caller().find(kSuccess), std::string::npos);
  EXPECT_EQ(ReadWord(Record(), 122), 1);
  // The batch file had a descriptor of the line of its own, closed again by the door.
  const ProgramCall& batch = Call(1);
  EXPECT_GE(batch.StdinFd, 0);
  EXPECT_EQ(batch.StdoutFd, batch.StdinFd);
  EXPECT_EQ(::fcntl(batch.StdinFd, F_GETFD), -1);
}

TEST_F(DownloadSession, TheLastQuestionAsksAgainWithoutCountingTwiceThenLeadsOn) {
  Requests("SMALL.TXT", "z");
  ThenSends();
  ThenAnswers("");
  ThenAnswers(" y");
  ThenAnswers("y");
  ThenQuits();
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = Caller();
  const std::string stats = "TODAYS D/L STATS ARE :  1 DOWNLOADS       25000 TOTAL BYTES ";
  // Once after the count, and for each of the three questions before and after its answer,
  // but not after the answer that leads on.
  EXPECT_EQ(Count(caller, stats), 1u + 3u + 2u);
  EXPECT_EQ(Count(caller, kAnotherFile), 3u);
  EXPECT_EQ(Count(caller, kFilePrompt), 2u);
  EXPECT_EQ(Count(caller, kMenuPrompt), 2u);
  EXPECT_EQ(ReadWord(Record(), 122), 1);
  EXPECT_EQ(ReadReal(Record(), 97), 5000.0f);
}

// Files fetched one after another, each followed by the day's figures. The bytes fetched before
// the door join the day's total with the run's first file that arrives, even when a failed
// transfer came before it; later files add only their own size, and the record gains the sizes
// alone. A record the disk turns away (the file has reached the caller) shows the sysop a note and
// a line in tardex.err, and the download goes on the record with the next write that succeeds.
TEST_F(DownloadSession, FilesInARowCountTheDayAndReachTheRecord) {
  const struct {
    const char* what;
    bool first_fails;          // the batch file of the first transfer leaves its marker
    bool first_write_refused;  // the disk turns away the first write of the record
    std::vector<std::string> files;
    std::vector<std::string> stats;  // the day's figures after each transfer, in order
    float record_bytes;
  } cases[] = {
      {"a failed transfer first",
       true,
       false,
       {"SMALL.TXT", "small.txt", "mid.zip"},
       {" 0 DOWNLOADS       0 ", " 1 DOWNLOADS       25000 ", " 2 DOWNLOADS       1015000 "},
       995000.0f},
      {"a record write turned away",
       false,
       true,
       {"SMALL.TXT", "small.txt"},
       {" 1 DOWNLOADS       25000 ", " 2 DOWNLOADS       30000 "},
       10000.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    board.Write("users.dat", users);
    ::unlink(board.Path("tardex.err").c_str());
    ::unlink(board.Path("tardex.db").c_str());
    door = std::make_unique<DoorRun>(board);
    std::size_t batches = 0;
    door->runner.effect = [&](const ProgramCall& call) {
      if (call.Argv.at(0).find("tapeup") != std::string::npos && ++batches == 1 && c.first_fails)
        board.Write("protocols/transfer.bad", "");
    };
    if (c.first_write_refused) {
      g_refusing_file = board.Path("users.dat");
      g_refused_writes = 1;
    }
    Requests(c.files.front(), "z");
    for (std::size_t i = 1; i < c.files.size(); ++i) {
      ThenSends();
      ThenAnswers("y");
      ThenAsksFor(c.files[i], "z");
    }
    ThenSends();
    ThenAnswers("x");
    EXPECT_EQ(door->Run(), 0);
    EXPECT_EQ(g_refused_writes, 0);
    EXPECT_EQ(batches, c.files.size());
    const std::string caller = Caller();
    std::size_t at = 0;
    for (const std::string& figures : c.stats) {
      at = caller.find("TODAYS D/L STATS ARE : " + figures + "TOTAL BYTES ", at);
      ASSERT_NE(at, std::string::npos) << figures;
    }
    EXPECT_EQ(Count(caller, kSuccess), c.files.size());  // the words of both result screens
    EXPECT_EQ(Count(caller, kFailure), c.first_fails ? 1u : 0u);
    EXPECT_NE(caller.find("Leaving Tape D/L Door"), std::string::npos);
    if (c.first_write_refused) {
      const std::string failure =
          "cannot write record 2 of " + board.Path("users.dat") + ": Read-only file system";
      EXPECT_NE(door->console.screen.find(failure), std::string::npos);
      EXPECT_EQ(caller.find(failure), std::string::npos);
      const std::string log = board.Read("tardex.err");
      EXPECT_EQ(Count(log, "\r\n"), 1u);
      EXPECT_EQ(log.rfind("TAPE D/L  ERROR 70 at line 0 on 12-22-2026 at ", 0), 0u) << log;
      EXPECT_NE(log.find(" Permission denied: " + failure + "\r\n"), std::string::npos) << log;
    }
    const UserRecordBytes r = Record();
    EXPECT_EQ(ReadReal(r, 89), 2.0f);
    EXPECT_EQ(ReadReal(r, 93), c.record_bytes);
    EXPECT_EQ(ReadReal(r, 97), c.record_bytes);
    EXPECT_EQ(ReadWord(r, 122), 2);
  }
}

// The caller's record holds what was sent through the door, whatever the drop file says of the
// day so far: the day's checks count the bytes fetched before the door, the record gains only the
// sizes of the files that arrived. A write the disk turns away is made good by the next one.
struct RecordArithmetic : DownloadSession {
  enum class Drop { CallInfo, Door32 };
  struct Transfer {
    const char* file;
    std::int64_t size;
    bool fails;
  };
  struct Case {
    Drop drop;
    std::int64_t before;  // bytes fetched today before the door: in CALLINFO.BBS, or in the ledger
    std::vector<Transfer> transfers;
    int refused_write = -1;  // the transfer whose record write the disk turns away
  };
};

TEST_F(RecordArithmetic, TheRecordGainsTheSizesOfTheFilesThatArrived) {
  const Transfer small{"SMALL.TXT", 5000, false}, mid{"MID.ZIP", 990000, false};
  const Transfer small_fails{"SMALL.TXT", 5000, true}, mid_fails{"MID.ZIP", 990000, true};
  const std::vector<Case> cases = {
      {Drop::CallInfo, 0, {small}},
      {Drop::CallInfo, 20000, {small}},
      {Drop::CallInfo, 20000, {small, mid_fails, mid}},
      {Drop::CallInfo, 20000, {small, small_fails}, 0},
      {Drop::CallInfo, 20000, {small_fails}},
      {Drop::Door32, 0, {small, mid}},
      {Drop::Door32, 20000, {small_fails, small, mid}, 1},
      {Drop::Door32, 20000, {mid, small_fails}, 0},
      {Drop::Door32, 1000000, {mid_fails}},
  };
  // The record before: 3 files, 1000 and 50000 bytes, and 3 in the word.
  UserRecordBytes start{};
  WriteReal(start, 89, 3);
  WriteReal(start, 93, 1000);
  WriteReal(start, 97, 50000);
  WriteWord(start, 122, 3);
  const std::string record_before(reinterpret_cast<const char*>(start.data()), 128);
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const Case& c = cases[n];
    const bool door32 = c.drop == Drop::Door32;
    ::unlink(board.Path("tardex.db").c_str());
    board.Write("users.dat", std::string(128, 'x') + record_before);
    if (door32) {
      board.Write("allowances.cfg", "20,2000,10\n");
      board.Write("DOOR32.SYS", CrLf({"0", "-1", "38400", "Kestrel BBS", "2", "Jane Caller", "jane", "20",
                                      "120", "1", "3"}));
      SqliteLedger ledger(board.Path("tardex.db"));
      if (c.before > 0)
        ledger.Record({"Jane Caller",
                       2,
                       5,
                       "EARLIER.ZIP",
                       1,
                       c.before,
                       "Zmodem",
                       {2026, 12, 22, 8, 0, 0},
                       ClockReading{2026, 12, 22, 8, 5, 0},
                       DownloadOutcome::Sent});
    } else {
      board.SetCallerLine(kDownloadedToday, std::to_string(c.before));
      board.SetCallerLine(kDownloadsAllowed, "10");
    }
    door = std::make_unique<DoorRun>(board);
    if (door32) door->session.Values.Options.DropPath = ".";
    int batch = 0;
    door->runner.effect = [&](const ProgramCall& call) {
      if (call.Argv.at(0).find("tapeup") == std::string::npos) return;
      const Transfer& now = c.transfers.at(batch);
      const std::string marker = call.Environment.at(0).substr(std::string("TARDEX_TRANSFER_BAD=").size());
      if (now.fails) ::close(::open(marker.c_str(), O_WRONLY | O_CREAT, 0644));
      if (batch == c.refused_write) {
        g_refusing_file = board.Path("users.dat");
        g_refused_writes = 1;
      }
      ++batch;
    };
    // At the console for DOOR32.SYS (comm type 0), on the line for CALLINFO.BBS.
    std::vector<std::string> names;
    for (const Transfer& t : c.transfers) names.emplace_back(t.file);
    if (door32)
      FetchesAtTheConsole(*door, names);
    else
      CallerFetches(*door, names);
    EXPECT_EQ(door->Run(), 0) << n;
    EXPECT_EQ(batch, static_cast<int>(c.transfers.size())) << n;
    EXPECT_EQ(g_refused_writes, 0) << n;
    g_refused_writes = 0;

    std::int64_t files = 0, sent = 0;
    for (const Transfer& x : c.transfers)
      if (!x.fails) ++files, sent += x.size;
    const UserRecordBytes r = Record();
    EXPECT_EQ(ReadReal(r, 89), 3.0f + files) << n;
    EXPECT_EQ(ReadReal(r, 93), 1000.0f + sent) << n;
    EXPECT_EQ(ReadReal(r, 97), 50000.0f + sent) << n;
    EXPECT_EQ(ReadWord(r, 122), 3 + files) << n;
    EXPECT_EQ(board.Read("users.dat").substr(0, 128), std::string(128, 'x')) << n;
    // The day's figures still count what came before the door, from the first file that arrived.
    EXPECT_EQ(door->session.Tally.BytesToday, files > 0 ? c.before + sent : 0) << n;
    EXPECT_EQ(door->session.Tally.WrittenBytes, sent) << n;
  }
}

// Three calls of one caller on one day, on two nodes: each leaves the record's bytes at the sizes
// of all the files sent so far, while each call's allowance counts the calls before it.
TEST_F(DownloadSession, ThreeDoor32CallsInADayLeaveTheRecordAtTheSumOfTheSizes) {
  board.Write("allowances.cfg", "20,2000,10\n");
  ASSERT_EQ(::mkdir(board.Path("node5").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir(board.Path("node3").c_str(), 0755), 0);
  const struct {
    int node;
    std::vector<std::string> files;
    std::int64_t sizes;
  } calls[] = {{3, {"SMALL.TXT"}, 5000}, {5, {"MID.ZIP", "SMALL.TXT"}, 995000}, {3, {"MID.ZIP"}, 990000}};
  std::int64_t sent = 0;
  for (const auto& call : calls) {
    const std::string folder = "node" + std::to_string(call.node);
    board.Write(folder + "/DOOR32.SYS", CrLf({"0", "-1", "38400", "Kestrel BBS", "2", "Jane Caller", "jane",
                                              "20", "120", "1", std::to_string(call.node)}));
    door = std::make_unique<DoorRun>(board);
    door->session.Values.Options.DropPath = folder;
    FetchesAtTheConsole(*door, call.files);
    EXPECT_EQ(door->Run(), 0) << call.node;
    EXPECT_EQ(door->session.Tally.BytesToday, sent + call.sizes) << call.node;
    sent += call.sizes;
    EXPECT_EQ(ReadReal(Record(), 93), static_cast<float>(sent)) << call.node;
    EXPECT_EQ(ReadReal(Record(), 97), static_cast<float>(sent)) << call.node;
  }
  EXPECT_EQ(sent, 1990000);
  EXPECT_EQ(ReadWord(Record(), 122), 4);
}

// A file one byte above 16 MiB, where a single-precision count would have rounded it: the
// estimate's size, the day's figure and the ledger's row are the whole number; only the record's
// reals round it, as they are written.
TEST_F(DownloadSession, AFileAbove16MiBIsCountedToTheByte) {
  board.Write("TLIST1.TXT", CatalogueLine("LARGE", "ISO", "16777217"));
  board.SetCallerLine(kKbAllowed, "20000");
  board.SetCallerLine(kDownloadedToday, "3");
  board.SetCallerLine(kMinutesLeft, "1440");
  door = std::make_unique<DoorRun>(board);
  Requests("LARGE.ISO", "z");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(door->Run(), 0);
  EXPECT_NE(Caller().find("TODAYS D/L STATS ARE :  1 DOWNLOADS       16777220 TOTAL BYTES "),
            std::string::npos);
  // 16777217 / 12800 = 1310.72 minutes at 2400 by Zmodem, 1310.7 + 2 shown.
  EXPECT_NE(Caller().find(" 1312.7"), std::string::npos);
  EXPECT_EQ(LedgerOutcomes(board), std::vector<std::string>{"sent 1 16777217"});
  SqliteLedger ledger(board.Path("tardex.db"), SqliteLedger::Mode::ReadOnly);
  EXPECT_EQ(ledger.Day({2026, 12, 22}, 2, "JOHN CALLER").Bytes, 16777217);
  EXPECT_EQ(ReadReal(Record(), 93), 16777216.0f);
}

// A board of today keeps no 128-byte user file, and test.txt says so on line 1 (empty, or
// NONE): the download is counted and shown as ever, and no record is read or written. A folder
// stands where such a file would be, so that an attempt to open one would be seen.
TEST_F(DownloadSession, ABoardWithoutAUserFileHasNoRecordTouched) {
  ASSERT_EQ(::mkdir(board.Path("NONE").c_str(), 0755), 0);
  const struct {
    std::string line;
    bool record;  // the caller's record gains the download
  } cases[] = {
      {"", false},         {"NONE", false},    {"none", false}, {"  NONE ", false},
      {"users.dat", true}, {"USERS.DAT", true}};  // found in the home folder whatever its letter case
  for (const auto& c : cases) {
    SCOPED_TRACE("test.txt line 1 \"" + c.line + "\"");
    board.Write("test.txt", c.line + "\r\n10,0,0,5\r\n20,0,0,5\r\n100,0,0,99\r\n");
    board.Write("users.dat", users);
    ::unlink(board.Path("tardex.err").c_str());
    door = std::make_unique<DoorRun>(board);
    Requests("SMALL.TXT", "z");
    ThenSends();
    ThenAnswers("x");
    EXPECT_EQ(door->Run(), 0);
    EXPECT_NE(Caller().find("TODAYS D/L STATS ARE :  1 DOWNLOADS       25000 TOTAL BYTES "),
              std::string::npos);
    EXPECT_EQ(ReadReal(Record(), 89), c.record ? 1.0f : 0.0f);
    EXPECT_EQ(board.Read("users.dat") == users, !c.record);
    EXPECT_FALSE(board.Exists("tardex.err")) << board.Read("tardex.err");
    EXPECT_EQ(door->console.screen.find("could not be added"), std::string::npos) << door->console.screen;
  }
}

// Relative folders in the settings are seen from where the door started, whichever folder the
// last transfer left it in.
TEST_F(DownloadSession, RelativeFoldersNameTheSameFoldersAtEveryTransfer) {
  board.SetSettingsLine(9, "tape");
  board.SetSettingsLine(10, "protocols");
  board.SetSettingsLine(11, ".");
  door = std::make_unique<DoorRun>(board);
  Requests("SMALL.TXT", "z");
  ThenSends();
  ThenAnswers("y");
  ThenAsksFor("small.txt", "z");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(door->Run(), 0);
  ASSERT_EQ(door->runner.calls.size(), 4u);
  for (std::size_t i : {0u, 2u}) {
    EXPECT_EQ(Call(i).Directory, board.Path("tape")) << i;
    EXPECT_EQ(Call(i).StdinPath, board.Path("tape/NO.TXT")) << i;
  }
  for (std::size_t i : {1u, 3u}) {
    EXPECT_EQ(Call(i).Directory, board.Path("protocols")) << i;
    EXPECT_EQ(Call(i).Argv.at(0), board.Path("protocols/ztapeup")) << i;
  }
  EXPECT_EQ(Count(Caller(), kSuccess), 2u);
  EXPECT_EQ(ReadWord(Record(), 122), 2);
}

// The sysop's text window ends above the status line; the boxes must not scroll away from their
// values there, and stand on the rows where the caller sees them.
TEST_F(DownloadSession, TheSysopSeesTheBoxesOnTheCallersRows) {
  Requests("SMALL.TXT", "z");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(door->Run(), 0);
  // Each screen as it stood when the next one cleared it.
  auto screen_of = [](const std::string& bytes, const std::string& mark) {
    const auto at = bytes.find(mark);
    EXPECT_NE(at, std::string::npos) << mark;
    return RenderRows(bytes.substr(0, bytes.find("\x1b[2J", at)));
  };
  const struct {
    std::string mark;
    int first_row, last_row;
  } boxes[] = {{"Filename  :", 3, 14}, {kReadyToSend, 5, 13}};
  for (const auto& box : boxes) {
    SCOPED_TRACE(box.mark);
    const auto sysop = screen_of(door->console.screen, box.mark);
    const auto caller = screen_of(Caller(), box.mark);
    for (int row = box.first_row; row <= box.last_row; ++row) EXPECT_EQ(sysop[row], caller[row]) << row;
  }
  // The values inside their frames: the name on its label's row, VIA on the box's inner row.
  const auto ready = screen_of(door->console.screen, kReadyToSend);
  EXPECT_EQ(ready[9].substr(22, 36),
            "\xba" + std::string(13, ' ') + "SMALL.TXT" + std::string(12, ' ') + "\xba");
  EXPECT_EQ(ready[10].substr(22, 36),
            "\xba" + std::string(11, ' ') + "VIA   Z-MODEM" + std::string(10, ' ') + "\xba");
  const auto info = screen_of(door->console.screen, "Filename  :");
  EXPECT_EQ(info[7].substr(21, 24), "Filename  :    SMALL.TXT");
  EXPECT_EQ(info[8].substr(21, 19), "Size      :    5000");
}

// The receiver's last frames arrive at the last question, the caller's answer right behind them.
// A Zmodem receiver that missed the sender's "OO" is given it, once when the batch file ends and
// again for each ZFIN it sends.
TEST_F(DownloadSession, WhatTheProtocolLeavesOnTheLineIsNotTakenForTheAnswer) {
  const struct {
    const char* protocol;
    std::string late;
    std::string farewell;  // what the door sends first when the batch file has ended
  } cases[] = {
      {"z",
       "**\x18"
       "B0800000000022d\r\x8a\x11",
       "OO"},
      {"m",
       "**\x18"
       "B0800000000022d\r",
       "OO"},
      {"y", "\x06\x15\x04" + std::string(8, '\x18') + std::string(8, '\b'), ""},
  };
  for (const auto& c : cases) {
    door = std::make_unique<DoorRun>(board);
    std::size_t batch_ended = 0;
    door->runner.effect = [&](const ProgramCall& call) {
      if (call.Argv.at(0).find("tapeup") == std::string::npos) return;
      batch_ended = Caller().size();
      door->waiter.At(door->clock.now + 10, [&] {
        for (char b : c.late + "x\r") door->opener.line->incoming.push_back(b);
      });
    };
    Requests("SMALL.TXT", c.protocol);
    ThenSends();
    EXPECT_EQ(door->Run(), 0) << c.protocol;
    const std::string after = Caller().substr(batch_ended);
    EXPECT_EQ(after.substr(0, c.farewell.size() + 1), c.farewell + "\x1b") << c.protocol;
    EXPECT_EQ(Count(Caller(), kAnotherFile), 1u) << c.protocol;
    const std::string answered = c.farewell + "x\r\n";
    EXPECT_NE(after.find("\x1b[18H\x1b[59C" + answered), std::string::npos) << c.protocol;
    EXPECT_NE(after.find("Leaving Tape D/L Door"), std::string::npos) << c.protocol;
  }
}

TEST_F(DownloadSession, MLeadsToTheMenu) {
  Requests("SMALL.TXT", "z");
  ThenSends();
  ThenAnswers("m");
  door->waiter.CallerTypes(kMenuPrompt, "x\r");
  EXPECT_EQ(door->Run(), 0);
  EXPECT_EQ(Count(Caller(), kMenuPrompt), 2u);
}

TEST_F(DownloadSession, OnlyOneOfTheFourLettersOrQAnswersTheProtocolPrompt) {
  Requests("demo.zip", "zm");
  door->waiter.CallerTypes(kProtocolPrompt, "\r");
  door->waiter.CallerTypes(kProtocolPrompt, " z\r");
  door->waiter.CallerTypes(kProtocolPrompt, "q\r");
  door->waiter.CallerTypes(kMenuPrompt, "x\r");
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = Caller();
  EXPECT_EQ(Count(caller, "\x1b[1;35;40m\x1b[17H\x1b[26C" + kProtocolPrompt), 4u);
  EXPECT_EQ(Count(caller, "\x1b[1;35;40m\x1b[19H\x1b[18C(X) Xmodem  (Y) Ymodem  (Z) Zmodem  (M) Zmax"), 4u);
  EXPECT_EQ(Count(caller, "\x1b[1;33;40m\x1b[21H\x1b[38C{ }\x1b[1;31;40m\x1b[21H\x1b[39C"), 4u);
  EXPECT_TRUE(door->runner.calls.empty());
  EXPECT_EQ(Count(caller, kMenuPrompt), 2u);
}

// On a line whose board turns LF into CR LF the menu shows only Zmodem and Zmax and says why; a
// letter it does not show is asked again like any wrong key. Without the switch it is as always.
TEST_F(DownloadSession, ALineThatRewritesLineEndsIsOfferedWhatPassesItAndToldWhy) {
  const std::string all = "\x1b[19H\x1b[18C(X) Xmodem  (Y) Ymodem  (Z) Zmodem  (M) Zmax";
  const std::string passing = "\x1b[19H\x1b[30C(Z) Zmodem  (M) Zmax";
  const std::string why =
      "\x1b[1;33;40m\x1b[20H\x1b[10CNo Xmodem or Ymodem here: the board turns every LF into CR LF";
  struct Case {
    bool rewritten;
    std::vector<std::string> answers;  // at the protocol prompt, in turn
    std::string menu;
    std::string batch;  // the one that runs
  };
  for (const Case& c : std::vector<Case>{
           {false, {"x"}, all, "xtapeup"},
           {false, {"y"}, all, "ytapeup"},
           {true, {"x", "y", "z"}, passing, "ztapeup"},
           {true, {"Y", "m"}, passing, "mtapeup"},
       }) {
    SCOPED_TRACE(c.batch);
    door = std::make_unique<DoorRun>(board);
    door->session.Values.Options.RewrittenLineEnds = c.rewritten;
    CallerAnswers(*door, {"d\r"});
    door->waiter.CallerTypes(kFilePrompt, "SMALL.TXT\r");
    for (const std::string& answer : c.answers) door->waiter.CallerTypes(kProtocolPrompt, answer + "\r");
    ThenSends();
    ThenAnswers("x");
    EXPECT_EQ(door->Run(), 0);
    const std::string caller = Caller();
    EXPECT_EQ(Count(caller, kProtocolPrompt), c.answers.size());
    EXPECT_EQ(Count(caller, c.menu), c.answers.size());
    EXPECT_EQ(Count(caller, why), c.rewritten ? c.answers.size() : 0u);
    if (c.rewritten) {
      EXPECT_EQ(Count(caller, "Xmodem  "), 0u);
    }
    ASSERT_EQ(door->runner.calls.size(), 2u);
    EXPECT_EQ(Call(1).Argv.at(0), board.Path("protocols/" + c.batch));
    EXPECT_EQ(door->session.Tally.SessionDownloads, 1);
  }
}

// A batch is restored in one run of the tape where restore.cfg says it takes several, sent in one
// run of the batch file with every file, and counted as the batch file's list says; without a list
// its marker decides for every file.
TEST_F(DownloadSession, ABatchIsCountedAsTheBatchFilesListSays) {
  const std::string small = Restored("SMALL.TXT"), demo = Restored("DEMO.ZIP");
  struct Case {
    std::string name;
    std::optional<std::string> list;  // what the batch file writes at TARDEX_BATCH_SENT
    bool marker;
    std::int64_t files, bytes;
    std::string result;
  };
  for (const Case& c : std::vector<Case>{
           {"both listed", small + "\n" + demo + "\n", false, 2, 1053576, "2 OF 2 FILES SENT, 1053576 BYTES"},
           {"one listed, marker", small + "\n", true, 1, 5000, "1 OF 2 FILES SENT, 5000 BYTES"},
           {"no list, no marker", std::nullopt, false, 2, 1053576, "2 OF 2 FILES SENT, 1053576 BYTES"},
           {"no list, marker", std::nullopt, true, 0, 0, "0 OF 2 FILES SENT, 0 BYTES"},
       }) {
    SCOPED_TRACE(c.name);
    board.Write("users.dat", users);
    ::unlink(small.c_str());
    ::unlink(demo.c_str());
    board.Write("restore.cfg", "tape several\n");
    door = std::make_unique<DoorRun>(board);
    std::string sent_list;
    door->runner.effect = [&](const ProgramCall& call) {
      if (call.Argv.at(0).find("tapeup") == std::string::npos) return;
      for (const std::string& variable : call.Environment)
        if (variable.rfind("TARDEX_BATCH_SENT=", 0) == 0) sent_list = variable.substr(18);
      if (c.list) board.Write("protocols/batch.sent", *c.list);
      if (c.marker) board.Write("protocols/transfer.bad", "");
    };
    RequestsBatch("small.txt demo.zip", "z");
    ThenSends();
    ThenAnswers("x");
    EXPECT_EQ(door->Run(), 0);
    ASSERT_EQ(door->runner.calls.size(), 2u);
    EXPECT_EQ(Call(0).Argv, (std::vector<std::string>{board.Path("tape/TAPE"), "RESTORE", small, demo, "/V=1"}));
    EXPECT_EQ(Call(1).Argv,
              (std::vector<std::string>{board.Path("protocols/ztapeup"), "2400", "1", small, demo}));
    EXPECT_EQ(sent_list, board.Path("protocols/batch.sent"));
    EXPECT_FALSE(board.Exists("protocols/batch.sent"));
    EXPECT_FALSE(board.Exists("protocols/transfer.bad"));
    const std::string caller = Caller();
    EXPECT_NE(caller.find("2 FILES, 1053576 BYTES"), std::string::npos);
    EXPECT_NE(caller.find(c.result), std::string::npos);
    EXPECT_EQ(door->session.Tally.SessionDownloads, c.files);
    EXPECT_EQ(door->session.Tally.SessionBytes, c.bytes);
    const UserRecordBytes r = Record();
    EXPECT_EQ(ReadReal(r, 89), static_cast<float>(c.files));
    EXPECT_EQ(ReadReal(r, 93), static_cast<float>(c.bytes));
  }
}

// The files are looked at once restored: one at another size is counted at its own, one the tape
// did not leave is left out and named, and without restore.cfg the tape runs once a file.
TEST_F(DownloadSession, ABatchTakesTheRestoredSizesAndLeavesOutWhatTheTapeDidNotGive) {
  door->runner.restores = [this](const ProgramCall& call) {
    if (call.Argv.at(2) == Restored("SMALL.TXT")) board.Write("restored/games/SMALL.TXT", std::string(4000, 'x'));
  };
  RequestsBatch("small.txt demo.zip", "z");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(door->Run(), 0);
  ASSERT_EQ(door->runner.calls.size(), 3u);
  EXPECT_EQ(Call(0).Argv.at(2), Restored("SMALL.TXT"));
  EXPECT_EQ(Call(1).Argv.at(2), Restored("DEMO.ZIP"));
  EXPECT_EQ(Call(2).Argv,
            (std::vector<std::string>{board.Path("protocols/ztapeup"), "2400", "1", Restored("SMALL.TXT")}));
  const std::string caller = Caller();
  EXPECT_NE(caller.find("1 FILE, 4000 BYTES"), std::string::npos);
  EXPECT_NE(caller.find("1 OF 2 FILES SENT, 4000 BYTES"), std::string::npos);
  EXPECT_NE(caller.find("Not sent: DEMO.ZIP (not restored)"), std::string::npos);
  EXPECT_EQ(door->session.Tally.SessionBytes, 4000);
  const std::string log = board.Read("tardex.err");
  EXPECT_NE(log.find("SMALL.TXT of volume 1 was restored at 4000 bytes, not the catalogue's 5000"), std::string::npos)
      << log;
  EXPECT_NE(log.find("left no file at " + Restored("DEMO.ZIP")), std::string::npos) << log;
}

// The allowances are checked again on the restored sizes: a file that no longer fits is named and
// not sent, and the rest of the batch goes on.
TEST_F(DownloadSession, ABatchFileThatNoLongerFitsOnItsRestoredSizeIsLeftOut) {
  door->runner.restores = [this](const ProgramCall& call) {
    for (std::size_t i = 2; i + 1 < call.Argv.size(); ++i)
      board.Write(call.Argv[i].substr(board.dir.size() + 1),
                  std::string(call.Argv[i] == Restored("SMALL.TXT") ? 2100000 : 1048576, 'x'));
  };
  RequestsBatch("small.txt demo.zip", "z");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(door->Run(), 0);
  ASSERT_EQ(door->runner.calls.size(), 3u);
  EXPECT_EQ(Call(2).Argv,
            (std::vector<std::string>{board.Path("protocols/ztapeup"), "2400", "1", Restored("DEMO.ZIP")}));
  const std::string caller = Caller();
  EXPECT_NE(caller.find("1 OF 2 FILES SENT, 1048576 BYTES"), std::string::npos);
  EXPECT_NE(caller.find("Not sent: SMALL.TXT (no longer fits)"), std::string::npos);
  // The sysop reads why below the result.
  EXPECT_NE(door->console.screen.find("SMALL.TXT was left out: at its restored size of 2100000 bytes it no"),
            std::string::npos);
  EXPECT_EQ(door->session.Tally.SessionBytes, 1048576);
}

TEST_F(DownloadSession, SizeAndRemainingBytesRefuseAndOfferAnotherFile) {
  Requests("big.zip", "z");
  door->waiter.CallerTypes(kAnyKey, " ");
  ThenAsksFor("DEMO.ZIP", "z");
  ThenSends();
  ThenAnswers("y");
  ThenAsksFor("mid.zip", "y");
  door->waiter.CallerTypes(kAnyKey, " ");
  ThenQuits();
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = Caller();
  EXPECT_NE(caller.find("\x1b[12H\x1b[24CSorry BIG.ZIP was 3000000 bytes.\r\n"), std::string::npos);
  EXPECT_NE(caller.find("\x1b[14H\x1b[19CYour Daily KB Limit is only  2048000 bytes.\r\n"),
            std::string::npos);
  // Before the first transfer only the file counts; after it, the bytes of the day before the door too.
  EXPECT_NE(caller.find("\x1b[12H\x1b[25CSorry MID.ZIP was 990000 bytes.\r\n"), std::string::npos);
  EXPECT_NE(caller.find("\x1b[13H\x1b[20CYou only have  979424 bytes left to D/L.\r\n"), std::string::npos);
  EXPECT_NE(caller.find("\x1b[14H\x1b[26CYou might try a smaller file.\r\n"), std::string::npos);
  EXPECT_EQ(door->runner.calls.size(), 2u);  // the one transfer that passed
  EXPECT_EQ(Count(caller, kFilePrompt), 4u);
}

TEST_F(DownloadSession, AnEstimateAboveTheMinutesLeftRefuses) {
  Requests("HUGE.ZIP", "z");
  door->waiter.CallerTypes(kAnyKey, " ");
  ThenQuits();
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = Caller();
  EXPECT_NE(caller.find("\x1b[10H\x1b[36C 158.2"), std::string::npos);
  EXPECT_NE(caller.find("\x1b[12H\x1b[17CSorry HUGE.ZIP will take about  158.2 minutes.\r\n"),
            std::string::npos);
  EXPECT_NE(caller.find("\x1b[14H\x1b[24CYou only have  118 minutes left.\r\n"), std::string::npos);
  EXPECT_TRUE(door->runner.calls.empty());
}

TEST_F(DownloadSession, ASizeOfTwoZerosIsFoundThenTurnedIntoTheEmptyNotice) {
  Requests("zeros.dat", "m");
  door->waiter.CallerTypes(kAnyKey, " ");
  ThenQuits();
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = Caller();
  EXPECT_NE(caller.find("\x1b[9H\x1b[36CZmax\x1b[10H\x1b[36C 2"), std::string::npos);
  EXPECT_NE(caller.find("\x1b[15H\x1b[14CZEROS.DAT is found to be EMPTY, Sysop was Notified !\r\n"),
            std::string::npos);
  EXPECT_TRUE(door->runner.calls.empty());
}

TEST_F(DownloadSession, ACatalogueNameThatLeavesTheRestorePathIsNeverRestored) {
  // Typed, and as the catalogue names it: the line of "." and no extension is the file ".".
  for (const auto& [typed, name] : {std::pair<std::string, std::string>{"..", "."}, {"../../et.c", "../../et.c"}}) {
    board.Write("users.dat", users);
    door = std::make_unique<DoorRun>(board);
    Requests(typed, "z");
    ThenAnswers("x");
    EXPECT_EQ(door->Run(), 0) << name;
    EXPECT_TRUE(door->runner.calls.empty()) << name;
    EXPECT_NE(Caller().find(kFailure), std::string::npos) << name;
    EXPECT_EQ(Caller().find("The Tape Drive is Restoring"), std::string::npos) << name;
    EXPECT_NE(door->console.screen.find("Not restored: the catalogue name " + name), std::string::npos)
        << name;
    EXPECT_EQ(board.Read("users.dat"), users) << name;
  }
}

TEST_F(DownloadSession, ALocalStartSendsNowhereAt2400AndLeavesTheUserFileAlone) {
  door->console.keys = {Key::Char(' ')};
  door->waiter.SysopPresses(kMenuPrompt, Keys("D\r"));
  door->waiter.SysopPresses(kFilePrompt, Keys("small.txt\r"));
  door->waiter.SysopPresses(kProtocolPrompt, Keys("Z\r"));
  door->waiter.SysopPresses(kReadyToSend, Keys(" "));
  door->waiter.SysopPresses(kAnotherFile, Keys("x\r"));
  EXPECT_EQ(door->Run("LOCAL"), 0);
  ASSERT_EQ(door->runner.calls.size(), 2u);
  const ProgramCall& batch = Call(1);
  EXPECT_EQ(batch.Argv,
            (std::vector<std::string>{board.Path("protocols/ztapeup"), "2400", "", Restored("SMALL.TXT")}));
  EXPECT_EQ(batch.StdinFd, -1);
  EXPECT_TRUE(batch.StdoutToNull);
  EXPECT_EQ(door->session.Values.Caller[kLineSpeed], "2400");
  EXPECT_EQ(door->session.Tally.SessionDownloads, 1.0f);
  EXPECT_EQ(board.Read("users.dat"), users);
  EXPECT_TRUE(door->opener.line->sent.empty());
}

// Straight into the pipeline, on a session prepared as start-up leaves it.
struct PreparedSession : DownloadSession {
  Session& s() { return door->session; }

  void Prepare(double seconds_left) {
    Session& session = s();
    session.Values.Settings = ReadSettings(board.Path("tardex.cfg"));
    ResolveFolders(session.Values.Settings, board.dir);
    session.Values.Caller = ParseCallerInfo(board.Read("CALLINFO.BBS"));
    std::string error;
    bool bad = false;
    session.Devices.Line = door->opener.Open(SerialRequest{}, error, bad);
    InstallHotKeys(session.State.HotKeys);
    session.State.StartUp.Trap = ErrorTrap::Leave;
    session.State.Clock.EntryTime = SessionSeconds(session.Devices);
    session.State.Clock.SessionDeadline = session.State.Clock.EntryTime + seconds_left;
    session.State.Clock.Started = true;
    PrepareDownloadLimits(session);
    TakeUserNumber(session.Values);
    TakeCallerCounts(session.Values);
    TakeProgramFiles(session);
    DrawStatusBar(session);
  }

  // Runs `step` to its hand-back, or to the end of the session.
  std::optional<Next> Until(const std::function<Next()>& step) {
    try {
      return step();
    } catch (SessionEnd&) {
      return std::nullopt;
    }
  }
};

TEST_F(PreparedSession, AnEstimateEqualToTheMinutesLeftPassesATenthMoreRefuses) {
  Prepare(59 * 60 + 30);  // the status line shows 59
  ASSERT_EQ(ShownMinutes(s().State.Clock), 59);
  const auto plan_for = [&](float estimate) {
    TransferPlan plan;
    plan.Protocol = FindProtocol('Z');
    plan.SizeBytes = 5000;
    plan.EstimateMinutes = estimate;
    plan.SendCommand = {"ztapeup", "2400", "1", Restored("SMALL.TXT")};
    return plan;
  };
  const TapeEntry entry{"SMALL.TXT", "5000", 1, board.Path("restored/games"), "1", "small.txt"};
  door->waiter.CallerTypes(kAnyKey, " ");
  EXPECT_EQ(Until([&] { return CheckTransfer(s(), entry, plan_for(59.1f)); }), Next::FileRequest);
  EXPECT_NE(Caller().find("Sorry SMALL.TXT will take about  59.1 minutes."), std::string::npos);
  EXPECT_TRUE(door->runner.calls.empty());

  ThenSends();
  ThenAnswers("y");
  EXPECT_EQ(Until([&] { return CheckTransfer(s(), entry, plan_for(59)); }), Next::FileRequest);
  EXPECT_EQ(door->runner.calls.size(), 2u);
}

TEST_F(PreparedSession, SelectProtocolQuitsToTheMenuOrHandsTheEntryOn) {
  Prepare(119 * 60 + 30);
  const TapeEntry entry{"DEMO.ZIP", "1048576", 1, board.Path("restored/games"), "1", "demo.zip"};
  door->waiter.CallerTypes(kProtocolPrompt, "Q\r");
  EXPECT_EQ(Until([&] { return SelectProtocol(s(), entry); }), Next::MainMenu);
  EXPECT_TRUE(door->runner.calls.empty());

  door->waiter.CallerTypes(kProtocolPrompt, "y\r");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(Until([&] { return SelectProtocol(s(), entry); }), std::nullopt);  // "X" leaves the door
  EXPECT_NE(Caller().find("\x1b[9H\x1b[36CYmodem\x1b[10H\x1b[36C 87.3"), std::string::npos);
  EXPECT_EQ(Call(1).Argv.at(0), board.Path("protocols/ytapeup"));
  EXPECT_NE(Caller().find("Leaving Tape D/L Door"), std::string::npos);
}

}  // namespace
}  // namespace tardex::testing

namespace tardex::testing {
namespace {

// The restored file as the tape leaves it, of `size` bytes (the fake tape keeps a file there).
void RestoredAs(const Board& board, const std::string& name, std::int64_t size) {
  const int fd = ::open(board.Path("restored/games/" + name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, size), 0);
  ::close(fd);
}

std::size_t LogLines(const Board& board) { return Count(board.Read("tardex.err"), "\r\n"); }

// SMALL.TXT is catalogued at 5000 bytes; the volume gave another size. What the caller is sent is
// checked again at its own size, with the notice the checks give, and counted and recorded so.
TEST_F(DownloadSession, AFileRestoredAtAnotherSizeIsCheckedAndCountedAtItsOwn) {
  const struct {
    const char* what;
    std::int64_t restored;
    std::string refusal;  // empty: sent
  } cases[] = {
      {"smaller", 1000, ""},
      {"larger, within the allowances", 60000, ""},
      {"past the day's bytes", 3000000, "Sorry SMALL.TXT was 3000000 bytes."},
      {"past the caller's minutes", 2000000, "Sorry SMALL.TXT will take about  158.2 minutes."},
      {"empty", 0, "SMALL.TXT is found to be EMPTY, Sysop was Notified !"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    board.Write("users.dat", users);
    ::unlink(board.Path("tardex.db").c_str());
    ::unlink(board.Path("tardex.err").c_str());
    RestoredAs(board, "SMALL.TXT", c.restored);
    door = std::make_unique<DoorRun>(board);
    Requests("SMALL.TXT", "z");
    const bool sent = c.refusal.empty();
    if (sent) {
      ThenSends();
      ThenAnswers("x");
    } else {
      door->waiter.CallerTypes(kAnyKey, " ");
      ThenQuits();
    }
    EXPECT_EQ(door->Run(), 0);
    const std::string bytes = std::to_string(c.restored);
    EXPECT_EQ(door->runner.calls.size(), sent ? 2u : 1u);
    EXPECT_EQ(LogLines(board), 1u) << board.Read("tardex.err");
    EXPECT_NE(board.Read("tardex.err").find("SMALL.TXT of volume 1 was restored at " + bytes +
                                            " bytes, not the catalogue's 5000"),
              std::string::npos);
    if (sent) {
      EXPECT_NE(Caller().find("TODAYS D/L STATS ARE :  1 DOWNLOADS       " + std::to_string(20000 + c.restored)),
                std::string::npos);
      EXPECT_EQ(ReadReal(Record(), 93), static_cast<float>(c.restored));
      EXPECT_EQ(ReadReal(Record(), 97), static_cast<float>(c.restored));
      EXPECT_EQ(LedgerOutcomes(board), std::vector<std::string>{"sent 1 " + bytes});
    } else {
      EXPECT_NE(Caller().find(c.refusal), std::string::npos);
      EXPECT_EQ(Caller().find(kReadyToSend), std::string::npos);
      EXPECT_EQ(board.Read("users.dat"), users);
      EXPECT_EQ(LedgerOutcomes(board), std::vector<std::string>{"failed 0 " + bytes});
    }
  }
}

// A restored file of the catalogue's size is sent without a word in tardex.err.
TEST_F(DownloadSession, AFileRestoredAtItsCatalogueSizeLeavesNoWord) {
  Requests("SMALL.TXT", "z");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(door->Run(), 0);
  EXPECT_FALSE(board.Exists("tardex.err"));
  EXPECT_EQ(LedgerOutcomes(board), std::vector<std::string>{"sent 1 5000"});
}

// What the tape utility left tells whether anything can be sent; how it ended goes to tardex.err.
TEST_F(DownloadSession, ARestoreThatLeavesNoFileSendsNothingAndSaysHowTheTapeEnded) {
  const struct {
    const char* what;
    int wait_status;
    bool folder;  // a folder stands at the restore path; else nothing
    std::string logged;
  } cases[] = {
      {"exit status 2, nothing there", 2 << 8, false,
       "ended with exit status 2 and left no file at " + Restored("SMALL.TXT") + " (No such file or directory)"},
      {"killed", SIGKILL, false, "ended with killed by signal 9"},
      {"exit status 0, a folder there", 0, true,
       "ended with exit status 0 and left no file at " + Restored("SMALL.TXT") + " (a folder stands there)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    board.Write("users.dat", users);
    ::unlink(board.Path("tardex.db").c_str());
    ::unlink(board.Path("tardex.err").c_str());
    ::rmdir(Restored("SMALL.TXT").c_str());
    if (c.folder) {
      ASSERT_EQ(::mkdir(Restored("SMALL.TXT").c_str(), 0755), 0);
    }
    door = std::make_unique<DoorRun>(board);
    door->runner.restores = nullptr;  // the volume does not give the file
    door->runner.wait_status = [&c](const ProgramCall&) { return c.wait_status; };
    Requests("SMALL.TXT", "z");
    ThenAnswers("x");
    EXPECT_EQ(door->Run(), 0);
    EXPECT_EQ(door->runner.calls.size(), 1u);  // the restore, never the batch file
    EXPECT_NE(Caller().find(kFailure), std::string::npos);
    EXPECT_EQ(Caller().find(kReadyToSend), std::string::npos);
    EXPECT_EQ(board.Read("users.dat"), users);
    EXPECT_EQ(LedgerOutcomes(board), std::vector<std::string>{"failed 0 5000"});
    const std::string log = board.Read("tardex.err");
    EXPECT_EQ(LogLines(board), 1u) << log;
    EXPECT_NE(log.find(board.Path("tape/TAPE") + " RESTORE " + Restored("SMALL.TXT") + " /V=1 " + c.logged), std::string::npos)
        << log;
    EXPECT_NE(door->console.screen.find("nothing was sent"), std::string::npos);
  }
  ::rmdir(Restored("SMALL.TXT").c_str());
}

// A tape utility that fails with a file there all the same: the file is sent, as it stands, and
// the sysop reads how the tape ended.
TEST_F(DownloadSession, ATapeThatFailsWithAFileThereSendsTheFileAndSaysSo) {
  RestoredAs(board, "SMALL.TXT", 5000);
  door->runner.wait_status = [](const ProgramCall& call) { return call.Argv.at(1) == "RESTORE" ? 1 << 8 : 0; };
  Requests("SMALL.TXT", "z");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(door->Run(), 0);
  EXPECT_NE(Caller().find(kSuccess), std::string::npos);
  EXPECT_NE(board.Read("tardex.err").find("ended with exit status 1; the file at " + Restored("SMALL.TXT") +
                                          " is sent as it stands"),
            std::string::npos);
  EXPECT_EQ(LedgerOutcomes(board), std::vector<std::string>{"sent 1 5000"});
}

// The row is in the ledger while the batch file runs, interrupted and without an end: a door
// killed then leaves it so. The end gives it its outcome, its day and its end.
TEST_F(DownloadSession, TheDownloadIsInTheLedgerFromItsStart) {
  std::vector<std::string> during;
  door->runner.effect = [&](const ProgramCall& call) {
    if (call.Argv.at(0).find("tapeup") == std::string::npos) return;
    during = LedgerOutcomes(board);
    SqliteLedger ledger(board.Path("tardex.db"), SqliteLedger::Mode::ReadOnly);
    EXPECT_NE(LedgerReport(ledger, {2026, 12, 22}, {2026, 12, 22}).find("2026-12-22        0       1"),
              std::string::npos);
  };
  Requests("SMALL.TXT", "z");
  ThenSends();
  ThenAnswers("x");
  EXPECT_EQ(door->Run(), 0);
  EXPECT_EQ(during, std::vector<std::string>{"interrupted 0 5000"});
  EXPECT_EQ(LedgerOutcomes(board), std::vector<std::string>{"sent 1 5000"});
}

}  // namespace
}  // namespace tardex::testing
