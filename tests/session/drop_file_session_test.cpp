// Whole sessions started from the drop files of today's boards (-D, -N): the caller values, the
// node's own working names, and the day's figures from the ledger where the drop file has none.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>

#include "door/core/startup/drop_file.hpp"
#include "door/core/records/errors.hpp"
#include "door/ledger/sqlite_ledger.hpp"
#include "formats/user_record.hpp"
#include "tests/support/fakes.hpp"
#include "tests/support/session_texts.hpp"

namespace tardex::testing {
namespace {

// Ledger and the per-caller query ask for this date alone, so a row recorded by hand must carry 22
// December to count towards the sessions below.
const CalendarDay kToday{2026, 12, 22};  // the fake clock's day

// DOOR32.SYS of a caller at the board's console (comm type 0) on node 3, with lines changed.
std::string Door32With(const std::map<int, std::string>& changes) {
  std::vector<std::string> lines{"0",    "-1", "38400", "Kestrel BBS", "2", "Jane Caller",
                                 "jane", "20", "60",    "1",           "3"};
  // The keys are line numbers counted from 1, as the door's messages count them, so {8, "high"}
  // replaces the level at index 7. A key must lie within 1 to 11, because the subscript does no
  // bounds check.
  for (const auto& [line, value] : changes) lines[line - 1] = value;
  return CrLf(lines);
}

// The same caller on `node`.
std::string Door32(int node) { return Door32With({{11, std::to_string(node)}}); }

// Each test gets a board of its own, so a ledger or log written by one cannot reach the next.
// Inside one test the board outlives its DoorRun objects, and that is how several sessions come to
// share a ledger.
struct DropFileSession : ::testing::Test {
  Board board;

  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no session runs on a board
    // that is half prepared.
    ASSERT_TRUE(SetUpDownloads(board, {"node3", "node5"}));
    // The byte counts expected below come from these two sizes: 5000 for small.txt and 3000 for
    // other.txt.
    board.Write("TLIST1.TXT", CatalogueLine("SMALL", "TXT", "5000") + CatalogueLine("OTHER", "TXT", "3000"));
    // The user file starts as zero bytes, so a count found in it after a session was put there by
    // that session.
    board.Write("users.dat", std::string(256, '\0'));
    // The CALLINFO.BBS every session would read without -D: a caller who may fetch anything.
    board.SetCallerLine(kDownloadsAllowed, "99");
  }

  DayTotals Ledger(long long user = 2, const std::string& caller = "Jane Caller") {
    // Opened afresh for each question and closed on return. This mode creates a missing database,
    // so a test that expects no tardex.db must not call Ledger first.
    SqliteLedger ledger(board.Path("tardex.db"));
    return ledger.Day(kToday, user, caller);
  }
};

// Two sessions on different nodes share one ledger. The first uses the single file that the row
// "20,100,1" grants. The second finds 1 file and 5000 bytes already recorded for the day and is
// turned away before a program is started.
TEST_F(DropFileSession, ADoor32CallerHasOneDailyAllowanceOnEveryNode) {
  board.Write("allowances.cfg", "# level, KB a day, files a day\n20,100,1\n");
  // The name is in small letters here and in capitals for node 5: the door finds the drop file
  // either way.
  board.Write("node3/door32.sys", Door32(3));
  board.Write("node5/DOOR32.SYS", Door32(5));
  {
    // The block ends the first session before Ledger reads the database and the second session
    // starts.
    DoorRun run(board);
    // A relative folder is taken from the board's directory. The second session gives the full
    // path instead, so both forms are covered.
    run.session.Values.Options.DropPath = "node3";
    FetchesAtTheConsole(run, "small.txt");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_EQ(run.session.Values.Run.CallerName, "Jane Caller");
    EXPECT_EQ(run.session.Values.Run.Node, 3);
    // The table's allowances, and the day so far from the (empty) ledger.
    EXPECT_EQ(run.session.Values.Caller[kDownloadsAllowed], "1");
    // CALLINFO.BBS on this board allows 99 downloads, so the 1 and the 100 can only have come from
    // the table.
    EXPECT_EQ(run.session.Values.Caller[kKbAllowed], "100");
    EXPECT_EQ(run.session.Tally.SessionDownloads, 1.0f);
    // The checks below index both calls, so the test has to stop here if the count is wrong. One
    // download is two program runs, the restore and then the sending.
    ASSERT_EQ(run.runner.calls.size(), 2u);
    // Node 3 restores into a folder of its own and learns its own marker's name.
    EXPECT_EQ(run.runner.calls[0].Argv.at(2), board.Path("restored/games/node3/SMALL.TXT"));
    EXPECT_TRUE(board.Exists("restored/games/node3"));
    // The whole list is compared, so an added variable or a changed order fails the test.
    // TARDEX_NODE is there because the session has a node; the CALLINFO.BBS session further down
    // expects the list without it.
    const std::vector<std::string> environment{"TARDEX_TRANSFER_BAD=" + board.Path("protocols/transfer3.bad"),
                                               "TARDEX_LINE=local", "TARDEX_LINE_ENDS=kept", "TARDEX_NODE=3"};
    EXPECT_EQ(run.runner.calls[1].Environment, environment);
    EXPECT_EQ(run.runner.calls[0].Environment, environment);
  }
  const DayTotals day = Ledger();
  EXPECT_EQ(day.Files, 1);
  EXPECT_EQ(day.Bytes, 5000);

  // The same caller on node 5, later the same day: the one file of the day is gone.
  DoorRun again(board);
  again.session.Values.Options.DropPath = board.Path("node5");
  // The notice waits for a key, and this caller sits at the console, so the key has to come from
  // the keyboard and not from a line.
  again.waiter.SysopPresses(kAnyKey, Keys(" "));
  EXPECT_EQ(again.Run(), 0);
  EXPECT_NE(again.console.screen.find(kDailyFileNotice), std::string::npos);
  // This drop file brings no counts, so the 1 and the 5000 are what the first session left in the
  // ledger.
  EXPECT_EQ(again.session.Values.Caller[kDownloadsToday], "1");
  EXPECT_EQ(again.session.Values.Caller[kDownloadedToday], "5000");
  EXPECT_TRUE(again.runner.calls.empty());
}

// A ledger that cannot be opened (here a folder stands in its place): a caller whose drop file
// brings the day's counts is served and the sysop told that the download went unrecorded; a caller
// whose day only the ledger knows is not served at all.
TEST_F(DropFileSession, ALedgerThatCannotBeOpenedStopsOnlyTheCallersItIsNeededFor) {
  board.Write("allowances.cfg", "20,100,1\n");
  board.Write("node3/DOOR32.SYS", Door32(3));
  // The folder has to be made before any session runs. Once a session has created the database
  // under that name, mkdir fails.
  ASSERT_EQ(::mkdir(board.Path("tardex.db").c_str(), 0755), 0);
  const struct {
    const char* what;
    std::string drop_path;  // empty: CALLINFO.BBS, which has the counts
    // Sets every expectation of a case: true means two program runs and a notice on the screen,
    // false means no program and error 75 in the log.
    bool served;
  } cases[] = {{"CALLINFO.BBS", "", true}, {"DOOR32.SYS", "node3", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The log is read once per case, so entries of an earlier case must not be left in it.
    std::remove(board.Path("tardex.err").c_str());
    DoorRun run(board);
    run.session.Values.Options.DropPath = c.drop_path;
    FetchesAtTheConsole(run, "small.txt");
    // The exit code is 0 for the refused caller too, so the result has to be read from the screen,
    // the log and the program calls.
    EXPECT_EQ(run.Run(), 0);
    const std::string& screen = run.console.screen;
    EXPECT_EQ(run.runner.calls.size(), c.served ? 2u : 0u);
    // Comparing the search result with the flag checks both directions: the notice must appear for
    // the served caller and must be absent for the other.
    EXPECT_EQ(screen.find("Not in the ledger: " + board.Path("tardex.db")) != std::string::npos, c.served)
        << screen;
    const std::string log = board.Exists("tardex.err") ? board.Read("tardex.err") : "";
    EXPECT_EQ(log.find("ERROR 75 at line 14") != std::string::npos, !c.served) << log;
    EXPECT_EQ(log.find(board.Path("tardex.db")) != std::string::npos, !c.served) << log;
  }
}

TEST_F(DropFileSession, TheDaysBytesFromTheLedgerMeetTheTablesKbAllowance) {
  // Ten files a day keep the file count out of play, so only the 8 KB can stop the second
  // download.
  board.Write("allowances.cfg", "20,8,10\n");  // 8192 bytes a day
  {
    // The block closes this connection before the session opens the same database.
    SqliteLedger ledger(board.Path("tardex.db"));
    // Yesterday's download does not count; today's, on another node, does.
    ledger.Record({"Jane Caller",
                   2,
                   5,
                   "OLD.ZIP",
                   1,
                   90000,
                   "Zmodem",
                   {2026, 12, 21, 23, 0, 0},
                   ClockReading{2026, 12, 21, 23, 59, 59},
                   DownloadOutcome::Sent});
    // Recorded under node 5 while the session runs on node 3, since the day's total belongs to the
    // caller and not to the node. If yesterday's 90000 bytes counted as well, even the first file
    // would be over 8192.
    ledger.Record({"Jane Caller",
                   2,
                   5,
                   "OTHER.TXT",
                   1,
                   3000,
                   "Zmodem",
                   {2026, 12, 22, 9, 0, 0},
                   ClockReading{2026, 12, 22, 9, 1, 0},
                   DownloadOutcome::Sent});
  }
  board.Write("node3/DOOR32.SYS", Door32(3));
  DoorRun run(board);
  run.session.Values.Options.DropPath = "node3/DOOR32.SYS";
  FetchesAtTheConsole(run, "small.txt");
  // The second request would bring the day to 13000 bytes, so the door answers with this advice.
  // The script must then leave the file prompt with q and the menu with x, or the session would
  // run on to a time limit.
  run.waiter.SysopPresses("You might try a smaller file.", Keys(" "));
  run.waiter.SysopPresses(kFilePrompt, Keys("q\r"));
  run.waiter.SysopPresses(kMenuPrompt, Keys("x\r"));
  EXPECT_EQ(run.Run(), 0);
  // 3000 before, 5000 now: 8000 of 8192. A second file of 5000 leaves the allowance.
  EXPECT_EQ(run.session.Tally.BytesToday, 8000.0f);
  // Whole numbers of this size are exact in a float, so plain equality is sound for both totals.
  EXPECT_EQ(run.session.Tally.DailyByteLimit, 8192.0f);
  // The refused file adds nothing: 3000 and 5000 are all the ledger holds for the day.
  EXPECT_EQ(Ledger().Bytes, 8000);
}

TEST_F(DropFileSession, ALevelBelowEveryRowGetsNoDownloads) {
  // The rows start at levels 50 and 30, and the caller has 20, so neither applies to him.
  board.Write("allowances.cfg", "50,100,5\n30,100,5\n");
  board.Write("node3/DOOR32.SYS", Door32(3));
  const std::string table_path = board.Path("allowances.cfg");
  for (const bool table : {true, false}) {
    // The pass with the table has to run first, because the file is deleted here and not written
    // again.
    if (!table) ::unlink(table_path.c_str());
    ::unlink(board.Path("tardex.err").c_str());
    DoorRun run(board);
    run.session.Values.Options.DropPath = "node3";
    run.waiter.SysopPresses(kAnyKey, Keys(" "));
    EXPECT_EQ(run.Run(), 0);
    const std::string& screen = run.console.screen;
    EXPECT_NE(screen.find("SORRY, NO DOWNLOADS ARE SET UP FOR YOUR SECURITY LEVEL"), std::string::npos);
    // The sysop's screen and tardex.err name the file and the level.
    const std::string why = table
                                ? "Security level 20 is below every row of " + table_path + ": no downloads."
                                : "Security level 20: " + table_path + " is missing: no downloads.";
    EXPECT_NE(screen.find(why), std::string::npos) << screen;
    // The line end is part of the search, so the reason must close its log line with nothing after
    // it.
    EXPECT_NE(board.Read("tardex.err").find(why + "\r\n"), std::string::npos) << board.Read("tardex.err");
    EXPECT_NE(screen.find("Leaving Tape D/L Door"), std::string::npos);
    EXPECT_EQ(screen.find("Brought to you by"), std::string::npos) << "no title screen";
  }
}

// DOOR.SYS brings its own counts for the day, and those are the ones used. The nine rows already
// in the ledger would exceed the five files allowed if they were counted, yet the caller is served
// and his download becomes the tenth row.
TEST_F(DropFileSession, DoorSysCountsRuleAndTheLedgerOnlyRecords) {
  std::vector<std::string> lines(52, "");
  const std::map<int, std::string> values = {
      {1, "COM1:"}, {2, "2400"}, {3, "8"},   {4, "5"},    {10, "JIM CALLER"}, {15, "20"}, {19, "60"},
      {20, "GR"},   {26, "2"},   {30, "10"}, {31, "100"}, {46, "5"},          {47, "4"}};
  // As in Door32With, the keys count lines from 1. Lines that are not named stay empty, so the
  // file still has its 52 lines.
  for (const auto& [line, value] : values) lines[line - 1] = value;
  board.Write("DOOR.SYS", CrLf(lines));
  {
    SqliteLedger ledger(board.Path("tardex.db"));
    for (int i = 0; i < 9; ++i)
      ledger.Record({"JIM CALLER",
                     2,
                     1,
                     "X",
                     1,
                     10,
                     "Zmodem",
                     {2026, 12, 22, 8, 0, 0},
                     ClockReading{2026, 12, 22, 8, 0, 0},
                     DownloadOutcome::Sent});
  }
  DoorRun run(board);
  run.session.Values.Options.DropPath = ".";
  CallerFetches(run, "other.txt");
  EXPECT_EQ(run.Run(), 0);
  ASSERT_EQ(run.opener.requests.size(), 1u);  // the port DOOR.SYS names
  EXPECT_EQ(run.session.Values.Caller[kDownloadsToday], "4");
  EXPECT_EQ(run.session.Values.Caller[kDownloadedToday], "10240");
  EXPECT_EQ(run.session.Tally.BytesToday, 13240.0f);
  EXPECT_EQ(run.session.Tally.DailyByteLimit, 102400.0f);
  EXPECT_EQ(Ledger(2, "").Files, 10);
  // The marker of node 5, in the protocol folder the single-node door uses too.
  EXPECT_EQ(run.runner.calls.at(1).Environment.at(0),
            "TARDEX_TRANSFER_BAD=" + board.Path("protocols/transfer5.bad"));
  // The user file learns the download as always.
  EXPECT_EQ(ReadReal(RecordOf(board.Read("users.dat"), 2), 89), 1.0f);
}

// The programs learn what kind of line the caller is on and whether the board rewrites its line
// ends: a batch file asks its sender to escape control characters where the board changes what
// passes.
TEST_F(DropFileSession, TheProgramsAreToldTheKindOfLine) {
  // Each row pairs the line options and the login type with the two words the programs must get. A
  // LOCAL login decides both of them: the line is "local" and its ends are "kept", even with the
  // rewriting switch on.
  const struct {
    DoorOptions::LineKind line;
    std::string login;  // CALLINFO.BBS line 28
    bool rewritten;     // --rewritten-line-ends
    std::string told;
    std::string ends;
  } cases[] = {
      {DoorOptions::LineKind::CallerFile, "REMOTE", false, "serial", "kept"},
      {DoorOptions::LineKind::CallerFile, "REMOTE", true, "serial", "rewritten"},
      {DoorOptions::LineKind::Socket, "REMOTE", false, "socket", "kept"},
      {DoorOptions::LineKind::Connect, "REMOTE", false, "socket", "kept"},
      {DoorOptions::LineKind::Connect, "REMOTE", true, "socket", "rewritten"},
      {DoorOptions::LineKind::Stdio, "REMOTE", false, "stdio", "kept"},
      {DoorOptions::LineKind::Stdio, "REMOTE", true, "stdio", "rewritten"},
      {DoorOptions::LineKind::CallerFile, "LOCAL", false, "local", "kept"},
      {DoorOptions::LineKind::CallerFile, "LOCAL", true, "local", "kept"},  // no line to rewrite
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told + " " + c.login + " " + c.ends);
    // The cases share one board, so each sets the login type anew; otherwise REMOTE or LOCAL would
    // carry over from the row before.
    board.SetCallerLine(kLoginType, c.login);
    DoorRun run(board);
    run.session.Values.Options.Line = c.line;
    run.session.Values.Options.RewrittenLineEnds = c.rewritten;
    // The descriptor, host and port are set for every row, though Line decides which of them
    // count. This shows too that a leftover value does not change the kind of line reported.
    run.session.Values.Options.SocketDescriptor = 7;
    run.session.Values.Options.ConnectHost = "127.0.0.1";
    run.session.Values.Options.ConnectPort = "2323";
    // A local login has no line to type on, so the same download is asked for from the keyboard.
    if (c.login == "LOCAL") {
      FetchesAtTheConsole(run, "small.txt");
    } else {
      CallerFetches(run, "small.txt");
    }
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(run.runner.calls.size(), 2u);
    for (const auto& call : run.runner.calls) {
      // Counting to exactly 1 catches a variable that is missing and one that is given twice. Both
      // programs are checked, the one that restores as well as the one that sends.
      EXPECT_EQ(std::count(call.Environment.begin(), call.Environment.end(), "TARDEX_LINE=" + c.told), 1)
          << call.Argv.at(0);
      EXPECT_EQ(std::count(call.Environment.begin(), call.Environment.end(), "TARDEX_LINE_ENDS=" + c.ends), 1)
          << call.Argv.at(0);
    }
  }
}

// A marker file reports a failed transfer, and each node has a name of its own for it. On node 3
// only transfer3.bad makes the download fail; transfer.bad and transfer5.bad leave it counted.
TEST_F(DropFileSession, AMarkerOfAnotherNodeIsNotThisNodesFailure) {
  board.Write("allowances.cfg", "20,100,10\n");
  board.Write("node3/DOOR32.SYS", Door32(3));
  for (const char* left : {"transfer.bad", "transfer5.bad", "transfer3.bad"}) {
    DoorRun run(board);
    run.session.Values.Options.DropPath = "node3";
    // The marker appears while the program runs, as a real one would, and not before the session.
    // The lambda holds references to left and board, both of which outlive the run it is given to.
    run.runner.effect = [&](const ProgramCall& call) {
      if (call.Argv.at(0).find("tapeup") != std::string::npos)
        board.Write(std::string("protocols/") + left, "");
    };
    FetchesAtTheConsole(run, "small.txt");
    EXPECT_EQ(run.Run(), 0);
    const bool own = std::string(left) == "transfer3.bad";
    EXPECT_EQ(run.session.Tally.SessionDownloads, own ? 0.0f : 1.0f) << left;
    // The door takes away its own marker and leaves the others lying, so the test has to delete
    // those before the next pass.
    EXPECT_EQ(board.Exists(std::string("protocols/") + left), !own) << left;
    ::unlink(board.Path(std::string("protocols/") + left).c_str());
  }
}

// Without a drop path or a node there is no node folder under restored/games, the marker is plain
// transfer.bad, and TARDEX_NODE is not set at all.
TEST_F(DropFileSession, ACallInfoSessionIsRecordedAndKeepsTheSingleNodeNames) {
  DoorRun run(board);
  CallerFetches(run, "small.txt", "x");
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.runner.calls.at(0).Argv.at(2), board.Path("restored/games/SMALL.TXT"));
  EXPECT_EQ(run.runner.calls.at(1).Environment,
            (std::vector<std::string>{"TARDEX_TRANSFER_BAD=" + board.Path("protocols/transfer.bad"),
                                      "TARDEX_LINE=serial", "TARDEX_LINE_ENDS=kept"}));
  EXPECT_EQ(Ledger(2, "JOHN CALLER").Files, 1);
  SqliteLedger ledger(board.Path("tardex.db"), SqliteLedger::Mode::ReadOnly);
  // Both ends of the range are the same day and the row is found, so the last day is included.
  const auto callers = ledger.PerCaller(kToday, kToday);
  ASSERT_EQ(callers.size(), 1u);
  EXPECT_EQ(callers[0].Caller, "JOHN CALLER");
}

// One broken drop file and the report expected for it. The rows below fill the fields by position,
// so a new field belongs at the end or has to be added to each row.
struct FaultCase {
  const char* what;
  std::string path;  // -D, relative to the board
  // Empty when nothing is to be written, as for a folder that is missing or has no drop file in
  // it.
  std::string name;  // the file written there, and its content
  std::string content;
  int code;
  std::string detail;  // after the board's folder and "/"
};
// GoogleTest finds this by the type's namespace and uses it to print a failing case; without it
// the struct would be shown as raw bytes.
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.what; }

class DropFileFaults : public DropFileSession, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(DropFileFaults, AreReportedNamingTheFileAndTheLine) {
  const FaultCase& c = GetParam();
  if (!c.name.empty()) board.Write(c.name, c.content);
  DoorRun run(board);
  run.session.Values.Options.DropPath = c.path;
  // Node 4 differs from the 3 in the drop files on purpose. The log must name the node given in
  // the options, and the search must ask for DORINFO4.DEF, so the DORINFO1.DEF of one case is not
  // taken.
  run.session.Values.Options.Node = 4;
  EXPECT_EQ(run.Run(), 0);
  const std::string detail = board.dir + "/" + c.detail;
  EXPECT_NE(run.console.screen.find(detail + "\r\n"), std::string::npos) << run.console.screen;
  EXPECT_NE(run.console.screen.find(kProgramFailure), std::string::npos);
  // The log names the node, and what failed after the error's message.
  const std::string message = ErrorMessage(c.code).empty() ? "" : ErrorMessage(c.code) + ": ";
  // The whole file is compared, so exactly one entry may be written. The error's message and its
  // colon appear only for codes that have a message; the detail follows in any case.
  EXPECT_EQ(board.Read("tardex.err"), "TAPE D/L  ERROR " + std::to_string(c.code) +
                                          " at line 8 on 12-22-2026 at 14:00:00, node 4 " + message + detail +
                                          "\r\n");
  // A bad drop file stops the session before a port is opened and before the ledger is created.
  EXPECT_TRUE(run.opener.requests.empty());
  EXPECT_FALSE(board.Exists("tardex.db"));
}

// The codes sort the faults: 13 for a field that is no number, 62 for a file that ends early, 57
// for a line that cannot be used, 53 for a path where nothing is found and 64 for a name that is
// not known.
const FaultCase kFaults[] = {
    {"a level that is no number", "node3", "node3/DOOR32.SYS", Door32With({{8, "high"}}), 13,
     "node3/DOOR32.SYS line 8: the security level \"high\" is no number"},
    {"minutes that are no number", "node3/door32.sys", "node3/door32.sys", Door32With({{9, ""}}), 13,
     "node3/door32.sys line 9: the minutes left \"\" is no number"},
    {"a file cut short", "node3", "node3/DOOR32.SYS", "0\r\n-1\r\n", 62,
     "node3/DOOR32.SYS ends after line 2, 11 lines are needed"},
    {"a telnet handle that is no socket", "node3", "node3/DOOR32.SYS", Door32With({{1, "2"}, {2, "987"}}), 57,
     "node3/DOOR32.SYS line 2: handle 987 is no open socket"},
    {"a telnet handle of -1 and no switch for the line", "node3", "node3/DOOR32.SYS",
     Door32With({{1, "2"}, {2, "-1"}}), 57,
     "node3/DOOR32.SYS line 2: handle -1 names no socket; a board that waits on a port for its door wants "
     "--connect HOST:PORT, one that runs it on standard I/O --stdio"},
    {"a serial handle", "node3", "node3/DOOR32.SYS", Door32With({{1, "1"}}), 57,
     "node3/DOOR32.SYS line 1: comm type 1 (a serial handle) is not served; give the door DOOR.SYS or "
     "CALLINFO.BBS, which name the port"},
    {"a folder that is not there", "node9", "", "", 53, "node9: No such file or directory"},
    {"a folder with no drop file", "node5", "", "", 53,
     "node5: no DOOR32.SYS, DOOR.SYS, DORINFO4.DEF or CALLINFO.BBS here"},
    {"another node's DORINFO", "node3", "node3/DORINFO1.DEF", CrLf(std::vector<std::string>(12, "1")), 53,
     "node3: no DOOR32.SYS, DOOR.SYS, DORINFO4.DEF or CALLINFO.BBS here"},
    {"a file of no known name", "node3/drop.txt", "node3/drop.txt", "x\r\n", 64,
     "node3/drop.txt: not a drop file the door reads (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CALLINFO.BBS)"},
};

// GoogleTest accepts only letters, digits and underscores in a case name and needs each name to be
// unique. "a serial handle" becomes a_serial_handle, so two descriptions must differ in more than
// their punctuation.
INSTANTIATE_TEST_SUITE_P(Board, DropFileFaults, ::testing::ValuesIn(kFaults), [](const auto& info) {
  std::string name;
  // The cast matters because isalnum is undefined for a negative char.
  for (const char* p = info.param.what; *p; ++p)
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  return name;
});

TEST_F(DropFileSession, TheSocketOfDoor32IsTheCallersLineUnlessTheCommandLineNamesOne) {
  int pair[2];
  // Both ends are real open sockets, as the door rejects a handle that is none. Being two
  // different numbers, they also show which source was used.
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  board.Write("node3/DOOR32.SYS", Door32With({{1, "2"}, {2, std::to_string(pair[0])}}));
  for (const bool switch_given : {false, true}) {
    DoorRun run(board);
    run.session.Values.Options.DropPath = "node3";
    if (switch_given) {
      run.session.Values.Options.Line = DoorOptions::LineKind::Socket;
      run.session.Values.Options.SocketDescriptor = pair[1];
    }
    CallerAnswers(run, {"x\r"});
    EXPECT_EQ(run.Run(), 0);
    ASSERT_EQ(run.opener.connections.size(), 1u);
    // The drop file names the first end and the switch the second, so the descriptor tells which
    // one won.
    EXPECT_EQ(run.opener.connections[0].Fd, switch_given ? pair[1] : pair[0]);
    EXPECT_TRUE(run.opener.connections[0].Telnet);
    EXPECT_TRUE(run.opener.requests.empty());  // no serial port
    EXPECT_EQ(run.session.Values.Caller[kComPort], "COM1");
  }
  ::close(pair[0]);
  ::close(pair[1]);
}

// PeekDropFile fills in the options from the drop file before a session exists. It sets only what
// the command line left open, and here it leaves the line alone if the file cannot be used.
TEST_F(DropFileSession, BeforeTheScreensTheDoor32SocketAndNodeAreKnown) {
  int pair[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  board.Write("node3/DOOR32.SYS", Door32With({{1, "2"}, {2, std::to_string(pair[0])}}));
  DoorOptions options;
  options.DropPath = "node3";
  // The second argument is the folder from which the relative drop path is taken.
  PeekDropFile(options, board.dir);
  EXPECT_EQ(options.Line, DoorOptions::LineKind::Socket);
  EXPECT_EQ(options.SocketDescriptor, pair[0]);
  EXPECT_EQ(options.Node, 3);
  // The command line's line and node come first.
  DoorOptions given;
  given.DropPath = "node3";
  given.Line = DoorOptions::LineKind::Stdio;
  given.Node = 7;
  PeekDropFile(given, board.dir);
  EXPECT_EQ(given.Line, DoorOptions::LineKind::Stdio);
  EXPECT_EQ(given.Node, 7);
  // A console caller, a handle that is no socket, a broken file: no socket is taken.
  for (const auto& file : {Door32With({{1, "0"}}), Door32With({{1, "2"}, {2, "987"}}),
                           Door32With({{1, "2"}, {2, std::to_string(pair[0])}, {8, "x"}})}) {
    board.Write("node3/DOOR32.SYS", file);
    DoorOptions other;
    other.DropPath = "node3";
    PeekDropFile(other, board.dir);
    // CallerFile is the value a fresh DoorOptions keeps when no line was taken from the file.
    EXPECT_EQ(other.Line, DoorOptions::LineKind::CallerFile);
  }
  ::close(pair[0]);
  ::close(pair[1]);
}

// The settings are read at step 6, before the drop file's step 8, so the node in this entry can
// only come from the options.
TEST_F(DropFileSession, EveryLogLineOfANodeNamesIt) {
  ::unlink(board.Path("tardex.cfg").c_str());
  DoorRun run(board);
  run.session.Values.Options.Node = 7;
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(board.Read("tardex.err"), "TAPE D/L  ERROR 53 at line 6 on 12-22-2026 at 14:00:00, node 7\r\n");
}

}  // namespace
}  // namespace tardex::testing
