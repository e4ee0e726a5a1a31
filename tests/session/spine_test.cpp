// Whole sessions of the door over fake devices: start-up, the main menu, the watchdogs and the
// ways out.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <regex>

#include "door/core/spine/colours.hpp"
#include "door/core/startup/serial_link.hpp"
#include "door/core/spine/terminal.hpp"
#include "door/flow/session_flow.hpp"
#include "platform/console.hpp"
#include "tests/support/fakes.hpp"
#include "tests/support/session_texts.hpp"

namespace tardex::testing {
namespace {

// The board is declared first because the door is built from it and must be destroyed before it.
// The door sits behind a pointer so that a test can start a fresh one on the same board. Tests may
// still change the board's files before Run, which is when they are read.
struct SessionTest : ::testing::Test {
  Board board;
  std::unique_ptr<DoorRun> door = std::make_unique<DoorRun>(board);
};

TEST_F(SessionTest, RemoteCallerReachesTheMenuAndLeavesWithTheLeavingMessage) {
  // Takes the caller past the title screen and then types the given answers at the menu. An empty
  // list leaves the caller silent there.
  CallerAnswers(*door, {"x\r"});
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = door->Caller();
  EXPECT_NE(caller.find("K E S T R A V O   T A P E   D O O R"), std::string::npos);
  EXPECT_NE(caller.find("\x1b[1;31;40m\x1b[2H\x1b[28C OFFLINE AREA SELECTION "), std::string::npos);
  EXPECT_NE(caller.find(kWhite + kLeaving), std::string::npos);
  EXPECT_TRUE(door->opener.line->closed);
  ASSERT_EQ(door->opener.requests.size(), 1u);
  EXPECT_EQ(door->opener.requests[0].Device, "/dev/ttyS0");
  EXPECT_EQ(door->opener.requests[0].Speed, "2400");
  // The sysop's screen shows the same session.
  EXPECT_NE(door->console.screen.find(kLeaving), std::string::npos);
}

TEST_F(SessionTest, LocalStartUsesTheSysopsNameAndNeedsNoCallerFile) {
  // With the caller file gone, the session can only succeed if a local start does not read it.
  std::remove(board.Path("CALLINFO.BBS").c_str());
  door->console.keys = {Key::Char(' ')};
  door->waiter.SysopPresses(kMenuPrompt, Keys("X\r"));
  EXPECT_EQ(door->Run("local"), 0);
  const std::string& screen = door->console.screen;
  EXPECT_NE(screen.find("Sam Sysop"), std::string::npos);
  EXPECT_NE(screen.find("(Local)"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[24;76H 998 "), std::string::npos);  // 999 minutes less the spare one
  EXPECT_TRUE(door->opener.requests.empty());
  // The fake line exists even when nobody opens it, so this also shows that nothing was written to
  // it.
  EXPECT_TRUE(door->opener.line->sent.empty());
  EXPECT_EQ(door->session.Values.Caller[kSecurityLevel], "1000");
  EXPECT_EQ(door->session.Values.Settings.Areas[4].Name, "Sysop Only");  // level 100 is open to 1000
}

TEST_F(SessionTest, MenuAnswersAreWholeLinesInAnyCase) {
  // A blank around an answer makes it another answer: the menu is drawn again.
  CallerAnswers(*door, {" x\r", "x \r", "h\r"});
  door->waiter.CallerTypes(kAnyKey, "k");
  door->waiter.CallerTypes(kMenuPrompt, "X\r");
  EXPECT_EQ(door->Run(), 0);
  EXPECT_EQ(Count(door->Caller(), kMenuPrompt), 4u);
  EXPECT_NE(door->Caller().find("HOW TO USE THIS DOOR"), std::string::npos);
}

TEST_F(SessionTest, StackedCommandsAreTypedForTheCaller) {
  // The z matches no menu entry, so the menu comes back, and the x behind the semicolon then
  // answers it with no further typing.
  CallerAnswers(*door, {"z;x\r"});
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = door->Caller();
  // The second menu reads "x" from the stack and echoes it as if typed.
  const auto second_prompt = caller.rfind(kMenuPrompt);
  // Right after the last prompt the caller must see the stacked answer and a line end, just as if
  // he had pressed the keys.
  EXPECT_EQ(caller.substr(second_prompt + kMenuPrompt.size(), 3), "x\r\n");
  EXPECT_EQ(Count(caller, kMenuPrompt), 2u);
}

TEST_F(SessionTest, AnAreaAboveTheCallersLevelIsClosedAndRefused) {
  // Area 3 asks for level 50 and the caller has 20, so he gets the refusal and a wait for a key.
  // Area 2 asks for exactly 20 and lets him in, which shows that the limit itself is enough.
  CallerAnswers(*door, {"3\r", "2\r", "X\r"});
  door->waiter.CallerTypes(kAnyKey, " ");
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = door->Caller();
  EXPECT_NE(caller.find("\x1b[10H\x1b[19CACCESS TO LOW"), std::string::npos);
  EXPECT_NE(caller.find("IT TAKES AT LEAST A SEC. LEVEL OF  50 TO ENTER !!!"), std::string::npos);
  EXPECT_NE(caller.find("AND YOU SECURITY LEVEL IS ONLY 20"), std::string::npos);
  // Area 2 needs exactly the caller's level: no refusal for it.
  EXPECT_EQ(Count(caller, "SORRY, YOUR SECURITY LEVEL IS TOO LOW"), 1u);
}

TEST_F(SessionTest, SilenceAtAPromptSendsTheCallerBackAfterFiveMinutes) {
  CallerAnswers(*door, {});
  const double start = door->clock.now;
  EXPECT_EQ(door->Run(), 0);
  EXPECT_NE(door->Caller().find(kNoInput), std::string::npos);
  // Five minutes are 300 seconds. The upper bound leaves three more for start-up and for the way
  // out.
  EXPECT_GE(door->clock.now - start, 300);
  EXPECT_LE(door->clock.now - start, 303);
  EXPECT_TRUE(door->opener.line->closed);
}

TEST_F(SessionTest, TypingWithoutEnterDoesNotPutOffTheInactivityLimit) {
  CallerAnswers(*door, {});
  // A letter arrives every ten seconds from 10 to 390, right across the 300-second mark, and no
  // Enter is among them, so no answer is ever completed.
  for (int t = 10; t < 400; t += 10)
    door->waiter.At(door->clock.now + t, [this] { door->opener.line->incoming.push_back('a'); });
  EXPECT_EQ(door->Run(), 0);
  EXPECT_NE(door->Caller().find("No input in 5 minutes!"), std::string::npos);
}

// Warnings come only along with output and round the time left down. At 14:06:30 there are 150
// seconds left, which gives 2; at 14:07:30 there are 90, which gives 1; at 14:08:30 there are 30,
// which gives 0; at 14:09:30 the deadline has passed.
TEST_F(SessionTest, LastMinutesAreWarnedOnceEachAndThenTheTimeRunsOut) {
  board.SetCallerLine(kMinutesLeft, "10");  // 14:00:00 gives a deadline of 14:09:00
  CallerAnswers(*door, {});
  const double start = door->clock.now;
  // An empty answer redraws the menu: output at 14:04:30, then 14:06:30, 14:07:30, 14:08:30, 14:09:30.
  door->waiter.At(start + 4 * 60 + 30, [this] { door->opener.line->incoming.push_back('\r'); });
  for (int minute = 6; minute <= 9; ++minute)
    door->waiter.At(start + minute * 60 + 30, [this] { door->opener.line->incoming.push_back('\r'); });
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = door->Caller();
  const auto two = caller.find("** You have 2 minutes remaining! **\n\a");
  const auto one = caller.find("** You have 1 minutes remaining! **\n\a");
  const auto zero = caller.find("** You have 0 minutes remaining! **\n\a");
  const auto over = caller.find(kTimeUp + "\r");
  ASSERT_NE(two, std::string::npos);
  ASSERT_NE(one, std::string::npos);
  ASSERT_NE(zero, std::string::npos);
  ASSERT_NE(over, std::string::npos);
  // The order is checked as well as the presence, since a countdown in the wrong order would still
  // contain all four texts.
  EXPECT_LT(two, one);
  EXPECT_LT(one, zero);
  EXPECT_LT(zero, over);
  EXPECT_EQ(Count(caller, "** You have 2 minutes"), 1u);
  EXPECT_EQ(caller.find(kLeaving), std::string::npos);  // the quiet exit has no leaving message
}

TEST_F(SessionTest, NoTimeLeftEndsTheSessionAtTheFirstOutput) {
  // An empty minutes line counts as no time at all, so the time-up notice comes before the menu
  // can be drawn.
  board.SetCallerLine(kMinutesLeft, "");
  EXPECT_EQ(door->Run(), 0);
  EXPECT_NE(door->Caller().find(kTimeUp), std::string::npos);
  EXPECT_EQ(door->Caller().find(kMenuPrompt), std::string::npos);
}

TEST_F(SessionTest, ASessionAcrossMidnightKeepsItsDeadlines) {
  // The fake clock counts on past 86400 instead of starting again at zero. The session starts at
  // 86280 and its deadline is 86820, so midnight falls between them.
  door->clock.now = 23 * 3600 + 58 * 60;  // 23:58:00, ten minutes left: the deadline is 00:07:00
  board.SetCallerLine(kMinutesLeft, "10");
  CallerAnswers(*door, {});
  const double start = door->clock.now;
  // Keeps the five-minute silence limit from ending the session before the deadline is reached.
  door->waiter.At(start + 4 * 60 + 30, [this] { door->opener.line->incoming.push_back('\r'); });  // 00:02:30
  door->waiter.At(start + 7 * 60, [this] { door->opener.line->incoming.push_back('\r'); });       // 00:05:00
  door->waiter.At(start + 9 * 60 + 30, [this] { door->opener.line->incoming.push_back('\r'); });  // 00:07:30
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = door->Caller();
  // 00:05:00 is two minutes before the deadline; 00:07:30 is past it.
  EXPECT_NE(caller.find("** You have 2 minutes remaining! **"), std::string::npos);
  EXPECT_NE(caller.find(kTimeUp + "\r"), std::string::npos);
  // The output that meets the passed deadline comes 570 seconds after the start, and the way out
  // takes about two seconds more.
  EXPECT_NEAR(door->clock.now - start, 9 * 60 + 32, 3);
}

TEST_F(SessionTest, CarrierLostAtTheMenuEndsTheSessionWithoutAWordToTheLine) {
  CallerAnswers(*door, {});
  door->waiter.At(door->clock.now + 20, [this] { door->opener.line->carrier = false; });
  EXPECT_EQ(door->Run(), 0);
  EXPECT_NE(door->console.screen.find(kCarrierDropped), std::string::npos);
  const std::string caller = door->Caller();
  // The prompt must be the last thing sent, so neither the carrier notice nor a farewell goes to a
  // line with nobody on it.
  EXPECT_EQ(caller.substr(caller.size() - kMenuPrompt.size()), kMenuPrompt);
  EXPECT_EQ(door->opener.line->closes, 1);
  // The carrier drops at 14:00:20 and the session must be over by 14:00:22, so the loss is noticed
  // during the wait and not at the five-minute limit.
  EXPECT_LE(door->clock.now, 14 * 3600 + 22);
}

// A line that stops taking bytes (flow control held, a full window behind a bridge) holds the
// door up no longer than a caller may sit silent at a prompt: then it counts as a hang-up.
TEST_F(SessionTest, ALineThatStopsTakingBytesEndsTheSessionAsAHangUp) {
  const double start = door->clock.now;
  // From the start no byte leaves for the caller, though keys from him still arrive. The two
  // directions fail separately.
  door->opener.line->draining = false;
  // A key at the title screen after 200 seconds: the menu's prompt would wait five more minutes.
  door->waiter.At(start + 200, [this] { door->opener.line->incoming.push_back(' '); });
  EXPECT_EQ(door->Run(), 0);
  EXPECT_NE(door->console.screen.find(kCarrierDropped), std::string::npos);
  EXPECT_EQ(door->console.screen.find("No input in"), std::string::npos);
  // The sysop's screen goes on to the menu while the line is stuck, so the session did not simply
  // stop at the title.
  EXPECT_NE(door->console.screen.find(kMenuPrompt), std::string::npos);
  EXPECT_TRUE(door->opener.line->sent.empty());
  // The limit runs from the first output that could not be sent, at the start. Counted from the
  // key at 200 seconds, the session would have lasted about 500.
  EXPECT_GE(door->clock.now - start, 300);
  EXPECT_LE(door->clock.now - start, 302);
  EXPECT_EQ(door->opener.line->closes, 1);
}

TEST_F(SessionTest, ALineThatTakesBytesAgainInTimeKeepsTheSessionAndTheOrder) {
  const double start = door->clock.now;
  door->opener.line->draining = false;
  // The line recovers 50 seconds before the 300-second limit. What was written meanwhile must have
  // been kept, as the title's key prompt still reaches the caller ahead of the menu.
  door->waiter.At(start + 250, [this] { door->opener.line->draining = true; });
  CallerAnswers(*door, {"x\r"});
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = door->Caller();
  EXPECT_NE(caller.find(kAnyKey), std::string::npos);
  EXPECT_LT(caller.find(kAnyKey), caller.find(kMenuPrompt));
  EXPECT_NE(caller.find(kLeaving), std::string::npos);
  EXPECT_EQ(door->console.screen.find("Carrier Dropped"), std::string::npos);
}

// The board's SIGTERM or SIGHUP ends the door wherever it waits, the way every exit goes.
TEST_F(SessionTest, TheBoardsEndSignalEndsTheSessionWhereverItWaits) {
  // Three kinds of waiting are covered: a remote prompt, a local wait for a key, which has no time
  // limit of its own, and the sysop's view of a record. Each must notice the request by itself.
  const struct {
    const char* what;
    const char* command_line;
    std::function<void(DoorRun&)> prepare;
  } cases[] = {
      {"a caller at the menu", "", [](DoorRun& run) { run.waiter.CallerTypes(kAnyKey, " "); }},
      {"a local start at the title screen's key", "LOCAL", [](DoorRun&) {}},
      {"the sysop reading the caller's record", "",
       [](DoorRun& run) {
         run.waiter.CallerTypes(kAnyKey, " ");
         run.waiter.SysopPresses(kMenuPrompt, {Key{Key::Kind::F2, 0}});
       }},
  };
  for (const auto& c : cases) {
    // A DoorRun serves one session, so each case gets a new one on the same board. The timed
    // action below reaches the door through the fixture and therefore must be set after this line.
    door = std::make_unique<DoorRun>(board);
    c.prepare(*door);
    const double start = door->clock.now;
    door->waiter.At(start + 30, [this] { door->waiter.end_requested = true; });
    EXPECT_EQ(door->Run(c.command_line), 0) << c.what;
    // The request comes at 30 seconds and the session must end within one second of it.
    EXPECT_GE(door->clock.now - start, 30) << c.what;
    EXPECT_LE(door->clock.now - start, 31) << c.what;
    // A remote line is closed exactly once; a local start opened none, so there is nothing to
    // close.
    EXPECT_EQ(door->opener.line->closes, std::string(c.command_line).empty() ? 1 : 0) << c.what;
  }
}

TEST_F(SessionTest, AMissingSettingsFileIsReportedAndLogged) {
  std::remove(board.Path("tardex.cfg").c_str());
  // The exit code is 0 although start-up failed. The failure is to be found on the screen and in
  // tardex.err.
  EXPECT_EQ(door->Run("LOCAL"), 0);
  const std::string& screen = door->console.screen;
  for (const std::string& text : {std::string("File not found\r\n"), kProgramFailure + "\r\n",
                                  std::string("Error  53 in line  6\r\n"), kClosingDoor})
    EXPECT_NE(screen.find(text), std::string::npos) << text;
  EXPECT_EQ(board.Read("tardex.err"), "TAPE D/L  ERROR 53 at line 6 on 12-22-2026 at 14:00:00\r\n");
}

// A clock whose every reading is a second later than the one before, from the last second of
// 22 December: a line that took its date and its time from two readings would say 12-22 and
// 00:00:00, the first second of the 23rd.
struct MidnightClock : FakeClock {
  // 86399 seconds after midnight is 23:59:59, so the second reading already belongs to the next
  // day.
  MidnightClock() { now = 86400 - 1; }
  ClockReading WallTime() override {
    // Hands out the present second and moves on, so any reading, whoever asks for it, uses one up.
    const double at = now++;
    FakeClock same;
    same.now = at;
    ClockReading reading = same.WallTime();
    // The date is moved on by hand from 86400, which is the first second of the 23rd.
    if (at >= 86400) reading.Day = 23;
    return reading;
  }
};

TEST_F(SessionTest, TheLogTakesItsDateAndTimeFromOneReadingOfTheClock) {
  std::remove(board.Path("tardex.cfg").c_str());
  MidnightClock clock;
  // DoorRun brings its own clock, so the session is put together here from the fixture's other
  // devices. The working directory has to be set as well, since the door looks for its settings
  // there.
  Session s(door->console, clock, door->waiter, door->runner, door->opener);
  s.State.CurrentDir = board.dir;
  EXPECT_EQ(RunDoor(s, "LOCAL"), 0);
  // 23:59:59 is the very first reading, so nothing before the log entry may ask for the wall time.
  // A reading added earlier on this path would move the expected text into the 23rd.
  EXPECT_EQ(board.Read("tardex.err"), "TAPE D/L  ERROR 53 at line 6 on 12-22-2026 at 23:59:59\r\n");
}

TEST_F(SessionTest, StartUpFailuresNameTheirStep) {
  struct Case {
    const char* what;
    std::function<void(Board&)> spoil;
    std::string log;
  };
  // The line in the log is the start-up step: 6 reads the settings, 8 the caller, 11 opens the
  // port and 14 reads the limits. Each case damages what one step needs and leaves the steps
  // before it working.
  const std::vector<Case> cases = {
      {"short settings", [](Board& b) { b.Write("tardex.cfg", "Demo\r\n.\r\n"); }, "ERROR 62 at line 6"},
      {"no caller file", [](Board& b) { std::remove(b.Path("CALLINFO.BBS").c_str()); }, "ERROR 53 at line 8"},
      {"no limits file", [](Board& b) { std::remove(b.Path("test.txt").c_str()); }, "ERROR 53 at line 14"},
      {"COM3 without COM3.DEF", [](Board& b) { b.SetCallerLine(kComPort, "COM3"); }, "ERROR 53 at line 11"},
  };
  for (const auto& c : cases) {
    // A fresh board for each case, because the damage done by one would otherwise stop the next at
    // an earlier step.
    Board b;
    c.spoil(b);
    DoorRun run(b);
    EXPECT_EQ(run.Run(), 0) << c.what;
    EXPECT_NE(b.Read("tardex.err").find(c.log), std::string::npos) << c.what << ": " << b.Read("tardex.err");
    EXPECT_NE(run.console.screen.find("Please notify SYSOP"), std::string::npos) << c.what;
  }
}

// A caller gone while the failure is reported leaves it in the log all the same.
TEST_F(SessionTest, AStartUpFailureIsLoggedEvenWhenTheCallerHasGone) {
  std::remove(board.Path("test.txt").c_str());
  // The limits are read at step 14, after the port is opened at 11, so the report does have a line
  // to go to, but one without a carrier.
  door->opener.line->carrier = false;
  EXPECT_EQ(door->Run(), 0);
  EXPECT_NE(board.Read("tardex.err").find("ERROR 53 at line 14"), std::string::npos)
      << board.Read("tardex.err");
}

TEST_F(SessionTest, APortThatWillNotOpenIsACommPortError) {
  door->opener.fail = true;
  EXPECT_EQ(door->Run(), 0);
  // No line exists when the port will not open, so the sysop's screen and the log are where this
  // can be seen.
  EXPECT_NE(door->console.screen.find("Comm Port I/O Error\r\n"), std::string::npos);
  EXPECT_NE(board.Read("tardex.err").find("ERROR 57 at line 11"), std::string::npos);
}

TEST_F(SessionTest, TheLineIsOpenedWithTheCallersSpeedAndFraming) {
  struct Case {
    std::string port_speed, speed_code, port, data_bits, request, status_speed, device_env;
  };
  // A speed in the settings opens the port whatever the caller's own speed: 19200 with code 0
  // opens at 19200 and still shows 2400. NO, in either case, uses the caller's code, 3 for 9600
  // and 1 for 300. Seven data bits go with even parity, eight with none, and without data bits the
  // framing is left out.
  const std::vector<Case> cases = {
      {"19200", "0", "COM1", "8", "COM1:19200,N,8,1,CS,DS,CD", "2400", ""},
      {"NO", "3", "COM2", "8", "COM2:9600,N,8,1,CS,DS,CD", "9600", ""},
      {"no", "1", "COM1", "7", "COM1:300,E,7,1,CS,DS,CD", "300", "/dev/pts/77"},
      {"2400", "5", "COM1", "", "COM1:2400", "", ""},
  };
  for (const auto& c : cases) {
    Board b;
    b.SetSettingsLine(8, c.port_speed);
    b.SetCallerLine(kSpeedCode, c.speed_code);
    b.SetCallerLine(kComPort, c.port);
    b.SetCallerLine(kDataBits, c.data_bits);
    DoorRun run(b);
    const std::string env = c.device_env;
    // Stands in for the environment. A device named in TARDEX_COM1 replaces the usual one, and an
    // empty answer means that COM1 and COM2 keep /dev/ttyS0 and /dev/ttyS1.
    run.session.Devices.Env = [env](const std::string& name) {
      return name == "TARDEX_COM1" ? env : std::string();
    };
    // The result does not matter here: the request is complete once the port has been opened,
    // however the session ends.
    run.Run();
    EXPECT_EQ(OpenRequestText(run.session.Values.Run.Link), c.request);
    EXPECT_EQ(run.session.Values.Run.ConnectSpeedText, c.status_speed);
    ASSERT_EQ(run.opener.requests.size(), 1u);
    if (!env.empty()) {
      EXPECT_EQ(run.opener.requests[0].Device, env);
    }
    if (c.port == "COM2") {
      EXPECT_EQ(run.opener.requests[0].Device, "/dev/ttyS1");
    }
  }
}

TEST_F(SessionTest, ACom3CallerTakesTheRegistersFromCom3Def) {
  struct Case {
    std::string definition;
    unsigned long control, status;
    bool carrier_watched;  // no address known: the line reports carrier as a local one does
  };
  // The file gives the control register and then the status register, read as decimal numbers. Two
  // zeros mean that no address is known, and the modem lines are then not watched.
  const std::vector<Case> cases = {
      {"1004\r\n1006\r\n", 1004, 1006, true},
      {"0\r\n0\r\n", 0, 0, false},
  };
  for (const auto& c : cases) {
    Board b;
    b.SetCallerLine(kComPort, "COM3");
    // The file is written in small letters, and the door finds it under that name too.
    b.Write("com3.def", c.definition);
    DoorRun run(b);
    run.session.Devices.Env = [](const std::string& name) {
      return name == "TARDEX_COM3" ? "/dev/pts/77" : "";
    };
    run.Run();
    EXPECT_EQ(run.session.Values.Run.Link.ControlRegister, c.control) << c.definition;
    EXPECT_EQ(run.session.Values.Run.Link.StatusRegister, c.status) << c.definition;
    ASSERT_EQ(run.opener.requests.size(), 1u);
    EXPECT_EQ(run.opener.requests[0].Device, "/dev/pts/77");
    EXPECT_EQ(run.opener.requests[0].ModemLines, c.carrier_watched) << c.definition;
  }
}

TEST_F(SessionTest, TheDailyAllowancesTurnACallerAwayAtStartUp) {
  struct Case {
    const char* what;
    int line;
    std::string value;
    std::string limits;
    std::string notice;
  };
  // The first case has no KB allowance and one byte used, the second has used up its files. The
  // third leaves the limits file without a row, which allows no files, so even a caller with 0
  // downloads is turned away.
  const std::vector<Case> cases = {
      {"no KB allowance", kDownloadedToday, "1", "", kDailyByteNotice},
      {"files used up", kDownloadsToday, "10", "", kDailyFileNotice},
      {"no limit rows", kDownloadsToday, "0", "users.dat\r\n", kDailyFileNotice},
  };
  for (const auto& c : cases) {
    Board b;
    // This extra change is tied to the text of the case, so rewording that description would
    // quietly drop it.
    if (std::string(c.what) == "no KB allowance") b.SetCallerLine(kKbAllowed, "0");
    b.SetCallerLine(c.line, c.value);
    // An empty field keeps the limits file that the board already has.
    if (!c.limits.empty()) b.Write("test.txt", c.limits);
    DoorRun run(b);
    run.waiter.CallerTypes(kAnyKey, " ");
    EXPECT_EQ(run.Run(), 0);
    EXPECT_NE(run.Caller().find(c.notice), std::string::npos) << c.what;
    EXPECT_NE(run.Caller().find(kLeaving), std::string::npos) << c.what;
    EXPECT_EQ(run.Caller().find(kMenuPrompt), std::string::npos) << c.what;
  }
}

TEST_F(SessionTest, TheSysopSendsTheCallerBackWithF10) {
  CallerAnswers(*door, {});
  door->waiter.SysopPresses(kMenuPrompt, {Key{Key::Kind::F10}});
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = door->Caller();
  // The farewell must be the last text on the line, so nothing may be sent after it when the sysop
  // ends the session.
  EXPECT_EQ(caller.substr(caller.size() - kReturnToBbs.size()), kReturnToBbs);
  EXPECT_TRUE(door->opener.line->closed);
}

TEST_F(SessionTest, CursorKeysGiveAndTakeFiveMinutes) {
  CallerAnswers(*door, {"\r"});
  door->waiter.SysopPresses(kMenuPrompt, {Key{Key::Kind::CursorUp}});
  door->waiter.SysopPresses("\x1b[24;76H", {Key{Key::Kind::CursorDown}, Key{Key::Kind::CursorDown}});
  EXPECT_EQ(door->Run(), 0);  // ends by inactivity
  const std::string& screen = door->console.screen;
  // Five blanks are written first and the cursor is set back, so a shorter number leaves no digit
  // of the longer one behind.
  EXPECT_NE(screen.find("\x1b[24;76H\x1b[0;34;47m     \x1b[24;76H 63"), std::string::npos);
  EXPECT_NE(screen.find("\x1b[24;76H 53"), std::string::npos);
  // One press up and two down make five minutes less in all: the deadline goes from 14:59 to 15:04
  // and then to 14:54.
  EXPECT_DOUBLE_EQ(door->session.State.Clock.SessionDeadline, 14 * 3600 + 59 * 60 - 300);
}

TEST_F(SessionTest, TakingTheCallerBelowZeroEndsTheSessionAtTheNextOutput) {
  board.SetCallerLine(kMinutesLeft, "4");
  CallerAnswers(*door, {});
  // Four minutes less the spare one leave three, and five fewer put the deadline two minutes into
  // the past. The caller learns of it with the next output, which his Enter brings about five
  // seconds after the start.
  door->waiter.SysopPresses(kMenuPrompt, {Key{Key::Kind::CursorDown}});
  door->waiter.At(door->clock.now + 5, [this] { door->opener.line->incoming.push_back('\r'); });
  EXPECT_EQ(door->Run(), 0);
  EXPECT_NE(door->Caller().find(kTimeUp), std::string::npos);
}

TEST_F(SessionTest, TheStatusLineMakesRoomForALongName) {
  board.SetCallerLine(kCallerName, std::string(35, 'N'));
  CallerAnswers(*door, {"x\r"});
  door->Run();
  // The program's name starts at column 32 for a name of ordinary length and moves to 38 for one
  // of 35 letters, so the two do not overlap.
  EXPECT_NE(door->console.screen.find("\x1b[24;38HTAPE D/L  1.01"), std::string::npos);
  // A second board is needed because the long name is already written in the first one's caller
  // file.
  Board b2;
  DoorRun short_name(b2);
  CallerAnswers(short_name, {"x\r"});
  short_name.Run();
  EXPECT_NE(short_name.console.screen.find("\x1b[24;32HTAPE D/L  1.01\x1b[24;60H(2400)\x1b[24;76H 59 "),
            std::string::npos);
}

TEST_F(SessionTest, NamesFromTheCallerFileCannotDriveTheSysopsTerminal) {
  board.SetCallerLine(kCallerName, "EVIL\x1b]0;owned\x07\x1b[2J");
  CallerAnswers(*door, {"x\r"});
  door->Run();
  EXPECT_EQ(door->console.screen.find("\x1b]0;owned"), std::string::npos);
  // Each ESC becomes a question mark, and what followed it is shown as plain text. The bell
  // character passes unchanged.
  EXPECT_NE(door->console.screen.find("EVIL?]0;owned\x07?[2J"), std::string::npos);
}

// The line routines on their own, over a session that is already on the line.
struct LineInputTest : SessionTest {
  void SetUp() override {
    std::string error;
    bool bad = false;
    // No start-up runs in these tests, so the line is put in place here and the deadline is set by
    // hand to one hour from now.
    door->session.Devices.Line = door->opener.Open(SerialRequest{}, error, bad);
    door->session.State.Clock.SessionDeadline = door->clock.now + 3600;
  }
  // Queues the keys and then reads one line. An empty argument types nothing, so such a call
  // relies on a command left on the stack by an earlier one.
  std::string Read(const std::string& typed) {
    for (char c : typed) door->opener.line->incoming.push_back(c);
    return ReadLine(door->session, "");
  }
};

TEST_F(LineInputTest, StackedCommandsComeBackOneLineAtATime) {
  EXPECT_EQ(Read("1;2;3\r"), "1");
  EXPECT_EQ(Read(""), "2");
  EXPECT_EQ(Read(""), "3");
  // The typed line is echoed once as a whole, and each command taken from the stack is echoed
  // again on a line of its own.
  EXPECT_EQ(door->Caller(), "1;2;3\r\n2\r\n3\r\n");
  // A semicolon at the end stacks an empty command, which the next read returns as an empty answer
  // without waiting for the caller.
  EXPECT_EQ(Read("4;\r"), "4");
  EXPECT_EQ(Read(""), "");
}

TEST_F(LineInputTest, EraseWorksOnlyOnWhatWasTyped) {
  // The first backspace finds nothing to erase and sends nothing. The second takes away b, and the
  // 0x07 erases like a backspace and takes away a, so only c is left. The literal is split because
  // the c would otherwise be read as part of the hex escape.
  EXPECT_EQ(Read("\bab\b\x07"
                 "c\r"),
            "c");
  EXPECT_EQ(door->Caller(), "ab\b \b\b \bc\r\n");
}

TEST_F(LineInputTest, ALineKeepsAtMost255Characters) {
  const std::string typed(300, 'q');
  EXPECT_EQ(Read(typed + "\r"), std::string(255, 'q'));
  // All 300 characters are echoed, though only the first 255 are kept, so the screen shows more
  // than the answer holds.
  EXPECT_EQ(door->Caller(), typed + "\r\n");
}

TEST_F(LineInputTest, ControlCharactersAndFunctionKeysAreIgnored) {
  // Keys from the console and from the line end up in the same answer. The console's k comes
  // first, its function key and ESC are dropped, and so is the 0x01 from the line.
  door->console.keys = {Key{Key::Kind::Other}, Key::Char('\x1b'), Key::Char('k')};
  EXPECT_EQ(Read("\x01z\r"), "kz");
}

TEST(CursorToTest, MovesToTheRowThenRightByTheColumn) {
  EXPECT_EQ(CursorTo(23, 30), "\x1b[23H\x1b[30C");
  const auto rows = RenderRows(CursorTo(23, 30) + kAnyKey);
  // The rendered rows are counted from 1 and the characters within a row from 0, so moving right
  // by 30 puts the text at index 30.
  EXPECT_EQ(rows[23].substr(30, kAnyKey.size()), kAnyKey);
}

}  // namespace
}  // namespace tardex::testing

namespace tardex::testing {
namespace {

TEST_F(LineInputTest, ThePagerAsksAfterAScreenfulAndNStopsIt) {
  // The x answers the first question and is not accepted, so the same question comes again; the n
  // answers that one and switches the pager off.
  door->opener.line->incoming.assign({'x', '\r', 'n', '\r'});
  for (int i = 0; i < kPagerLines; ++i) SendLine(door->session, "row");
  const std::string prompt = "\x1b[1;32;40m                            PRESS ENTER TO CONTINUE";
  EXPECT_EQ(Count(door->Caller(), prompt), 2u);  // "x" is no answer: asked again
  EXPECT_TRUE(door->session.State.Editor.NonStop);
  // Two more screenfuls without another question show that the n holds for later output as well.
  for (int i = 0; i < 2 * kPagerLines; ++i) SendLine(door->session, "row");
  EXPECT_EQ(Count(door->Caller(), prompt), 2u);
}

// The wait ends on a change of the whole second, not after a measured span. From 50000.75 even a
// wait of 0 runs on to 50001, and four changes later the clock stands at 50005.
TEST_F(LineInputTest, WaitSecondsCountsChangesOfTheClocksSeconds) {
  door->clock.now = 50000.75;
  WaitSeconds(door->session, 0);
  EXPECT_DOUBLE_EQ(door->clock.now, 50001);
  WaitSeconds(door->session, 4);
  EXPECT_DOUBLE_EQ(door->clock.now, 50005);
}

TEST_F(SessionTest, TheSysopAtTheConsoleHasNoTimeLimitOnAKey) {
  std::remove(board.Path("CALLINFO.BBS").c_str());
  // An hour of silence is twelve times the limit a remote caller has at a prompt.
  door->waiter.At(door->clock.now + 3600, [this] { door->console.keys.push_back(Key::Char(' ')); });
  door->waiter.SysopPresses(kMenuPrompt, Keys("x\r"));
  EXPECT_EQ(door->Run("LOCAL"), 0);
  EXPECT_NE(door->console.screen.find(kLeaving), std::string::npos);
  EXPECT_EQ(door->console.screen.find("No input in"), std::string::npos);
}

TEST_F(SessionTest, ACallerAtTheBoardsConsoleGetsNoLineAndThePlainScreens) {
  // The session starts without LOCAL on the command line; it is the login type in the caller file
  // that makes it a console session.
  board.SetCallerLine(kLoginType, "LOCAL");
  board.SetCallerLine(kGraphicsMode, "MONO");
  door->console.keys = {Key::Char(' ')};
  door->waiter.SysopPresses(kMenuPrompt, Keys("x\r"));
  EXPECT_EQ(door->Run(), 0);
  EXPECT_TRUE(door->opener.requests.empty());
  const std::string& screen = door->console.screen;
  EXPECT_EQ(screen.find("\x1b[H\x1b[2H\x1b[5C"), std::string::npos);  // not the colour title
  EXPECT_NE(screen.find("\xba K E S T R A V O   T A P E   D O O R \xba"), std::string::npos);
  EXPECT_NE(screen.find("(Local)"), std::string::npos);
}

TEST_F(SessionTest, TheMinutesFieldRoundsDown) {
  board.SetCallerLine(kMinutesLeft, "2.5");  // 90 seconds once the spare minute is taken
  CallerAnswers(*door, {"x\r"});
  door->Run();
  // 150 seconds less the spare 60 leave 90, which is a minute and a half and is shown as 1.
  EXPECT_NE(door->console.screen.find("\x1b[24;76H 1 "), std::string::npos);
}

}  // namespace
}  // namespace tardex::testing

namespace tardex::testing {
namespace {

TEST_F(LineInputTest, AWarningRepeatsOutsideTextAsOutsideText) {
  // A full session sets this during start-up. The tests on the bare line have to set it themselves
  // to get a warning.
  door->session.State.Clock.Started = true;
  // 100 seconds are one whole minute and a part, so the warning says 1.
  door->session.State.Clock.SessionDeadline = door->clock.now + 100;  // inside the last two minutes
  // The text is sent, the warning breaks in, and the text is then repeated, which gives the two
  // copies counted below. The repeat must still be treated as outside text. 0x9b is a one-byte
  // form of ESC [, so the sysop's screen gets a question mark in its place.
  SendLine(door->session,
           "Sorry \x9b"
           "2J was not found",
           Origin::Outside);
  EXPECT_NE(door->Caller().find("** You have 1 minutes remaining! **"), std::string::npos);
  EXPECT_EQ(Count(door->Caller(),
                  "Sorry \x9b"
                  "2J was not found\r\n"),
            2u);  // the caller gets it as typed
  EXPECT_EQ(door->console.screen.find('\x9b'), std::string::npos);
  EXPECT_EQ(Count(door->console.screen, "Sorry ?2J was not found"), 2u);
}

TEST(CentredColumnTest, NeverLeftOfTheScreen) {
  // Half the width is rounded down and taken from 40: 52 gives 40 less 26, which is 14, and 55
  // gives 40 less 27, which is 13. A width of 274 would give a negative column and is held at 0.
  EXPECT_EQ(CentredColumn(52), 14);
  EXPECT_EQ(CentredColumn(55), 13);
  EXPECT_EQ(CentredColumn(274), 0);
}

}  // namespace
}  // namespace tardex::testing

namespace tardex::testing {
namespace {

// The sysop's real console over a sequenced-packet socket, which keeps each write() apart.
TEST(SysopsConsoleTest, AColourGoesOutInTheSameWriteAsTheOutsideTextItColours) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
  // Reading the null device reports the end at once, so the console has a valid keyboard that
  // brings no keys.
  const int no_keyboard = ::open("/dev/null", O_RDONLY);
  {
    TerminalConsole console(no_keyboard, ends[0]);
    FakeClock clock;
    FakeConsole unused;
    FakeOpener opener;
    FakeWaiter waiter(clock, unused, opener);
    FakeRunner runner;
    Session s(console, clock, waiter, runner, opener);
    // In local mode the text goes to the console alone, so this session needs no line.
    s.Values.Run.LocalMode = true;
    SendOutsideInColour(s, TextColour::BrightRed, "Sorry \x1b[2J");
  }
  // Collected only after the console is gone, so anything it writes on its way out is counted too.
  // Reading without blocking ends the loop when no packet is left.
  std::vector<std::string> writes;
  char buf[512];
  ssize_t n;
  while ((n = ::recv(ends[1], buf, sizeof buf, MSG_DONTWAIT)) > 0) writes.emplace_back(buf, n);
  ::close(ends[0]);
  ::close(ends[1]);
  ::close(no_keyboard);
  // One packet means that the colour and the text went out together, so nothing else could be
  // written between them.
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].rfind("\x1b[1;31;40mSorry ", 0), 0u) << writes[0];
  // The search starts at 1 to pass over the ESC of the door's own colour; any other one would have
  // come from the text.
  EXPECT_EQ(writes[0].find('\x1b', 1), std::string::npos) << "the caller's ESC reached the sysop's terminal";
}

}  // namespace
}  // namespace tardex::testing
