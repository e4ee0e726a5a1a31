// The sysop's console in whole sessions: the chat, the view of the caller's record, the visit to
// the shell, and hot keys pressed inside one another.
#include <gtest/gtest.h>

#include "tests/support/fakes.hpp"
#include "tests/support/session_texts.hpp"

namespace tardex::testing {
namespace {

// These are the exact bytes that open a chat on the caller's side. The title goes to row 1, column
// 2, then the cursor drops to row 8 and two line ends carry it to row 10. The tests also use the
// string as the cue for the caller to start typing, so a change here moves both the expectation
// and the script.
const std::string kChatOpening =
    "\r\n\r\n\x1b[40m\x1b[2J\x1b[1H\r\x1b[8H\x1b[1C\r\n\x1b[1;32;40m\x1b[1H\x1b[1CSysop CHAT active...\r\n"
    "\x1b[8H\x1b[1C\r\n\r\n";
const std::string kChatClosing = "\r\n\x1b[1;32;40mSysop CHAT Deactivated.  Press <ENTER> to continue...";
// The caller's side gets a yellow code, 79 blanks and a line end. It appears after a chat closes,
// and again once the shell is announced.
const std::string kStatusToCaller = kYellow + std::string(79, ' ') + "\r\n";

const Key kF2{Key::Kind::F2};
const Key kF7{Key::Kind::F7};
const Key kF10{Key::Kind::F10};
const Key kUp{Key::Kind::CursorUp};
const Key kAltD{Key::Kind::AltD};
// Escape arrives as an ordinary character, 0x1b, not as a key kind of its own like the function
// keys above.
const Key kEsc = Key::Char('\x1b');

// Seconds since midnight of a moment of the session, which starts at 14:00:00.
double At(int minutes, int seconds) { return 14 * 3600 + minutes * 60 + seconds; }
// The caller's deadline with 60 minutes left at 14:00:00: 14:59:00.
const double kDeadline = At(59, 0);

bool Has(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Five blanks wipe the old number at row 24, column 76, then the cursor returns and the new one is
// written. The argument carries its own leading space, as in " 63".
std::string MinutesField(const std::string& minutes) {
  return "\x1b[24;76H\x1b[0;34;47m     \x1b[24;76H" + minutes;
}

// Each test scripts both sides first and then calls Run once, which plays the script against the
// fake clock. The board is declared before the door built on it, so it is destroyed after it.
// Lines set on the board by a test body still count, although the door object already exists by
// then.
struct SysopTest : ::testing::Test {
  Board board;
  std::unique_ptr<DoorRun> door = std::make_unique<DoorRun>(board);

  // The caller passes the title screen and waits at the main menu.
  void CallerReachesTheMenu() { CallerAnswers(*door, {}); }
  // The keys are captured by value because the action fires later, during Run, when the argument
  // is long gone.
  void SysopPressesAt(double time, std::vector<Key> keys) {
    door->waiter.At(time, [this, keys] {
      for (const Key& k : keys) door->console.keys.push_back(k);
    });
  }
  void CallerTypesAt(double time, const std::string& bytes) {
    door->waiter.At(time, [this, bytes] {
      for (char c : bytes) door->opener.line->incoming.push_back(c);
    });
  }
  // After a chat: any key ends the closing wait, and the caller leaves from the menu.
  // The menu's prompt goes on waiting where the chat interrupted it.
  void CallerLeavesAfterTheChat() { door->waiter.CallerTypes("Press <ENTER> to continue...", "\rx\r"); }
  // This is the sysop's side of the session as raw terminal bytes, while Caller gives what went to
  // the other side. A hint or error meant for one side is tested by its absence from the other.
  const std::string& Screen() const { return door->console.screen; }
  std::string Caller() const { return door->Caller(); }
};

TEST_F(SysopTest, AChatShowsBothSidesInTheirColoursOnBothScreens) {
  CallerReachesTheMenu();
  door->waiter.SysopPresses(kMenuPrompt, {kF7});
  // The backspace removes the second "r", so "caller", backspace, "R" must end as "calleR".
  door->waiter.CallerTypes(kChatOpening, "caller\bR\r");
  std::vector<Key> sysop = Keys("ok");
  sysop.push_back(Key::Char('\b'));
  sysop.push_back(Key{Key::Kind::Other});  // no single character: not passed on
  for (const Key& k : Keys("K\r")) sysop.push_back(k);
  sysop.push_back(kEsc);
  // The sysop starts only when the caller's corrected letter has reached the console. The cue has
  // no colour code between the erase and the "R", which is how the console shows it; the caller's
  // side has the white code there.
  door->waiter.SysopPresses("\b \bR", sysop);
  CallerLeavesAfterTheChat();
  EXPECT_EQ(door->Run(), 0);

  std::string from_caller;
  // The colour code is repeated before every character. An erase is the bare three bytes without a
  // colour, and Enter is a colour code followed by a line end.
  for (char c : std::string("caller")) from_caller += kWhite + c;
  from_caller += "\b \b" + kWhite + "R" + kWhite + "\r\n";
  const std::string from_sysop = kYellow + "o" + kYellow + "k" + "\b \b" + kYellow + "K" + kYellow + "\r\n";
  const std::string caller = Caller();
  // One unbroken string proves that nothing else slips in between the menu prompt, the chat, the
  // redrawn status and the "x" that finally answers the menu.
  EXPECT_TRUE(Has(caller, kMenuPrompt + kChatOpening + from_caller + from_sysop + kChatClosing +
                              kStatusToCaller + "\x1b[40m\x1b[2J\x1b[1H\r" + kStatusToCaller + "\r\n" +
                              "x\r\n"));
  EXPECT_TRUE(Has(caller, kLeaving));
  // The title stands at row 1, column 2, and the conversation begins on row 10.
  const auto chat = caller.find(kChatOpening);
  // The slice stops before the closing text, so the rows hold only the conversation. Rows count
  // from 1, and the blank after "calleR" and "oK" shows that no erased letter is left behind.
  const auto rows = RenderRows(caller.substr(chat, caller.find(kChatClosing) - chat));
  EXPECT_EQ(rows[1].substr(0, 21), " Sysop CHAT active...");
  EXPECT_EQ(rows[10].substr(0, 7), "calleR ");
  EXPECT_EQ(rows[11].substr(0, 3), "oK ");

  EXPECT_TRUE(Has(Screen(), "\x1b[2;1H\x1b[1;37;40mSysop, press ESC to exit.\r\n"));
  EXPECT_FALSE(Has(caller, "press ESC"));
  // On the console the caller's letters run together without colour codes between them, unlike the
  // sysop's own, which the next check covers.
  EXPECT_TRUE(Has(Screen(), "caller\b \bR\r\n"));
  EXPECT_TRUE(Has(Screen(), kYellow + "o" + kYellow + "k\b \b" + kYellow + "K" + kYellow + "\r\n"));
}

TEST_F(SysopTest, WhatTheCallerTypesInAChatCannotDriveTheSysopsTerminal) {
  // Escape sequences never get past the line's filter; other control bytes do.
  const std::string sequences = "\x1b[2J\x1b]0;owned\x07\x1b[6n";
  // The literal is split because a hex escape takes all the hex digits that follow it: "\x9b6"
  // would be read as one number. Byte 0x9b is the one-byte form of the escape-and-bracket opening,
  // so with "6n" after it a terminal could take it as a request for the cursor position.
  const std::string controls =
      "\x0e\x05\x9b"
      "6n owned";
  CallerReachesTheMenu();
  door->waiter.SysopPresses(kMenuPrompt, {kF7});
  door->waiter.CallerTypes(kChatOpening, sequences + controls);
  // The word inside the escape sequence is filtered out with it, so this cue is met by the plain
  // "owned" at the end of the control bytes.
  door->waiter.SysopPresses("owned", {kEsc});
  CallerLeavesAfterTheChat();
  door->Run();
  // The caller's own screen gets the bytes as typed, each after the bright white code.
  std::string echoed;
  for (char c : controls) echoed += kWhite + c;
  // The echo follows the opening directly, so the filtered sequences left no trace on the caller's
  // side either.
  EXPECT_TRUE(Has(Caller(), kChatOpening + echoed + kChatClosing));
  EXPECT_FALSE(Has(Screen(), "\x1b]0;owned"));
  EXPECT_FALSE(Has(Screen(), "\x1b[6n"));
  EXPECT_FALSE(Has(Screen(), "\x0e"));
  // Each of the three control bytes turns into one question mark, and "6n" is left as harmless
  // text.
  EXPECT_TRUE(Has(Screen(), "???6n owned"));
}

TEST_F(SysopTest, TheCallersClockStandsStillWhileTheSysopChats) {
  CallerReachesTheMenu();
  // The chat runs from 14:00:30 to 14:10:30, which is the 600 seconds added to the deadline below.
  SysopPressesAt(At(0, 30), {kF7});
  SysopPressesAt(At(10, 30), {kEsc});
  CallerLeavesAfterTheChat();
  EXPECT_EQ(door->Run(), 0);
  // Ten minutes of chat later the caller has the 58 minutes of 14:00:30 still.
  EXPECT_DOUBLE_EQ(door->session.State.Clock.SessionDeadline, kDeadline + 600);
  const std::string& screen = Screen();
  const auto after_chat = screen.find("Sysop CHAT Deactivated.");
  ASSERT_NE(after_chat, std::string::npos);
  // From 14:00:30 to 14:59:00 is 58 and a half minutes, and the field drops the half. The search
  // starts at the closing text so that an earlier 58 cannot satisfy it.
  EXPECT_NE(screen.find("\x1b[24;76H 58 ", after_chat), std::string::npos);
}

TEST_F(SysopTest, MinutesGivenDuringAChatAreKeptWhenItEnds) {
  CallerReachesTheMenu();
  SysopPressesAt(At(0, 30), {kF7});
  // Cursor Up gives five minutes in the middle of the chat. Putting back a deadline saved when the
  // chat opened would lose them.
  SysopPressesAt(At(5, 0), {kUp});
  SysopPressesAt(At(10, 30), {kEsc});
  CallerLeavesAfterTheChat();
  EXPECT_EQ(door->Run(), 0);
  // The field shows the five minutes at once: 58 minutes held still, and 5 more.
  EXPECT_TRUE(Has(Screen(), MinutesField(" 63")));
  // 14:59:00 plus ten minutes of chat plus the five given makes 15:14:00.
  EXPECT_DOUBLE_EQ(door->session.State.Clock.SessionDeadline, kDeadline + 600 + 300);
}

TEST_F(SysopTest, ALineHalfTypedBeforeTheChatIsDiscarded) {
  CallerReachesTheMenu();
  door->waiter.CallerTypes(kMenuPrompt, "zq");
  // F7 waits for the echo of "zq", so the chat is certain to interrupt a line that already holds
  // two characters.
  door->waiter.SysopPresses("zq", {kF7});
  door->waiter.SysopPresses("Sysop, press ESC to exit.", {kEsc});
  CallerLeavesAfterTheChat();
  EXPECT_EQ(door->Run(), 0);
  // "x" alone answers the menu, not "zqx".
  EXPECT_TRUE(Has(Caller(), kStatusToCaller + "\r\nx\r\n"));
  EXPECT_TRUE(Has(Caller(), kLeaving));
}

TEST_F(SysopTest, TheCallersBytesAreShownBeforeTheSysopsEscEndsTheChat) {
  CallerReachesTheMenu();
  SysopPressesAt(At(0, 30), {kF7});
  // The bytes and the Escape become available at the same moment, so the result depends on which
  // side the chat reads first.
  door->waiter.At(At(1, 0), [this] {
    for (char c : std::string("late")) door->opener.line->incoming.push_back(c);
    door->console.keys.push_back(kEsc);
  });
  CallerLeavesAfterTheChat();
  door->Run();
  EXPECT_TRUE(Has(Caller(), kWhite + "l" + kWhite + "a" + kWhite + "t" + kWhite + "e" + kChatClosing));
}

TEST_F(SysopTest, ACallerFloodingTheLineCannotLockTheSysopOut) {
  CallerReachesTheMenu();
  SysopPressesAt(At(0, 30), {kF7});
  // The flood and F10 arrive together. F10 also ends the session, so the script needs no answer
  // from the caller.
  door->waiter.At(At(1, 0), [this] {
    door->opener.line->incoming.assign(100000, 'a');
    door->console.keys.push_back(kF10);
  });
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = Caller();
  EXPECT_EQ(caller.substr(caller.size() - kReturnToBbs.size()), kReturnToBbs);
  // Fewer than 100000 echoes means the door reached F10 before working through the whole flood.
  EXPECT_LT(Count(caller, kWhite + "a"), 100000u);
}

TEST_F(SysopTest, ACallerWhoHangsUpInAChatEndsTheDoor) {
  CallerReachesTheMenu();
  SysopPressesAt(At(0, 30), {kF7});
  // The carrier drops at 14:01:00, and the last check allows the door one second to notice it. The
  // chat then ends without its closing text, and the loss is reported on the sysop's screen.
  door->waiter.At(At(1, 0), [this] { door->opener.line->carrier = false; });
  EXPECT_EQ(door->Run(), 0);
  EXPECT_TRUE(Has(Screen(), kCarrierDropped));
  EXPECT_FALSE(Has(Caller(), "Sysop CHAT Deactivated"));
  EXPECT_LE(door->clock.now, At(1, 1));
}

TEST_F(SysopTest, OtherHotKeysWorkInsideAChatButF7DoesNotOpenASecond) {
  CallerReachesTheMenu();
  door->waiter.SysopPresses(kMenuPrompt, {kF7});
  // F7 must be swallowed and F2 must still open the record. Each later step waits for text
  // produced by the one before, so "q" closes the view and Escape then closes the chat. The cues
  // have to match the door's wording letter for letter.
  door->waiter.SysopPresses("Sysop, press ESC to exit.", {kF7, kF2});
  door->waiter.SysopPresses("[Press any Key]", Keys("q"));
  door->waiter.SysopPresses("has sucessfully resumed.", {kEsc});
  CallerLeavesAfterTheChat();
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = Caller();
  EXPECT_EQ(Count(caller, "Sysop CHAT active..."), 1u);
  const auto view = caller.find("\n\nPlease wait while Sam views your user record.\r\n");
  ASSERT_NE(view, std::string::npos);
  // The offsets show the nesting: the view begins after the chat opens and before it closes.
  EXPECT_LT(caller.find(kChatOpening), view);
  EXPECT_LT(view, caller.find(kChatClosing));
  // The key that closed the view went nowhere else.
  EXPECT_FALSE(Has(caller, kYellow + "q"));
}

TEST_F(SysopTest, F10InsideAChatSendsTheCallerBack) {
  CallerReachesTheMenu();
  door->waiter.SysopPresses(kMenuPrompt, {kF7});
  door->waiter.SysopPresses("Sysop, press ESC to exit.", {kF10, kF10});
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = Caller();
  // The farewell follows the opening directly, without the closing text or a wait for a key.
  EXPECT_TRUE(Has(caller, kChatOpening + kReturnToBbs));
  EXPECT_EQ(caller.substr(caller.size() - kReturnToBbs.size()), kReturnToBbs);
  EXPECT_EQ(Count(caller, "Sysop has requested"), 1u);  // the second F10 is not taken again
  EXPECT_FALSE(Has(caller, "Sysop CHAT Deactivated"));
  EXPECT_TRUE(door->opener.line->closed);
}

TEST_F(SysopTest, InALocalSessionF7DoesNothingAndF2ShowsTheRecord) {
  std::remove(board.Path("CALLINFO.BBS").c_str());
  // This key is queued before the run starts, while the later ones wait for their text. In a local
  // session one keyboard serves both roles, so the menu's "x" also comes through SysopPresses.
  door->console.keys = {Key::Char(' ')};
  door->waiter.SysopPresses(kMenuPrompt, {kF7, kF2});
  door->waiter.SysopPresses("[Press any Key]", Keys("q"));
  door->waiter.SysopPresses("has sucessfully resumed.", Keys("x\r"));
  EXPECT_EQ(door->Run("LOCAL"), 0);
  EXPECT_FALSE(Has(Screen(), "Sysop CHAT active"));
  EXPECT_TRUE(Has(Screen(), "[F7]=Chat On"));
  EXPECT_TRUE(Has(Screen(), "Displaying user status for \x1b[1;31;40mSam Sysop\r\n"));
  // Lines start-up does not fill stay empty.
  EXPECT_TRUE(Has(Screen(), "   Users Password      : \x1b[1;33;40m\r\n"));
  EXPECT_TRUE(Has(Screen(), kLeaving));
  EXPECT_TRUE(door->opener.line->sent.empty());
}

TEST_F(SysopTest, F2ShowsTheCallersRecordToTheSysopWhileTheCallerWaits) {
  // The location carries an escape sequence. The view must show its first byte as a question mark
  // and the rest as text, giving "SPRING?[2JFIELD".
  board.SetCallerLine(kLocation, "SPRING\x1b[2JFIELD");
  board.SetCallerLine(kTimeEntered, "13:58");
  board.SetCallerLine(kBirthDate, "01-02-60");
  board.SetCallerLine(kPhoneNumber, "555-0100");
  board.SetCallerLine(kTotalUploads, "3");
  board.SetCallerLine(kTotalDownloads, "41");
  board.SetCallerLine(kTimesOn, "77");
  board.SetCallerLine(kLastCalled, "12-01-26");
  CallerReachesTheMenu();
  // The view lasts from 14:00:30 to 14:02:30. Unlike a chat it earns no credit, so the deadline
  // stays at 14:59:00.
  SysopPressesAt(At(0, 30), {kF2});
  SysopPressesAt(At(2, 30), Keys("x"));
  door->waiter.CallerTypes("will now resume.\r", "x\r");
  EXPECT_EQ(door->Run(), 0);

  const std::string caller = Caller();
  EXPECT_TRUE(Has(caller, kMenuPrompt + "\n\nPlease wait while Sam views your user record.\r\n"
                                        "\aSysop is finished.  The TAPE D/L  will now resume.\r"
                                        "x\r\n"));
  EXPECT_EQ(Count(caller, kMenuPrompt), 1u);  // the sysop's "x" closed the view and answered nothing
  EXPECT_TRUE(Has(caller, kLeaving));
  // The caller's time ran on during the view.
  EXPECT_DOUBLE_EQ(door->session.State.Clock.SessionDeadline, kDeadline);

  const std::string& screen = Screen();
  // Searching backwards from the closing prompt finds the clear that belongs to this view. It
  // erases from the top of the screen to row 23, column 80, which leaves the status line on row 24
  // alone.
  const auto start = screen.rfind("\x1b[23;80H\x1b[1J\x1b[1;1H", screen.find("[Press any Key]"));
  ASSERT_NE(start, std::string::npos);
  // The 15 is the length of "[Press any Key]", so that the slice includes the prompt itself.
  const auto rows = RenderRows(screen.substr(start, screen.find("[Press any Key]") - start + 15));
  const std::vector<std::string> expected = {
      "",
      "Displaying user status for JOHN CALLER",
      "",
      "   Security Level      : 20",
      "   Location            : SPRING?[2JFIELD",
      "   Time Door Entered   : 13:58",
      "   Users Password      : ******",
      "   Date of Birth       : 01-02-60",
      "   Phone Number        : 555-0100",
      "   Total Uploads       : 3",
      "   Total Downloads     : 41",
      "   Total Times On      : 77",
      "   Last called on      : 12-01-26",
      "",
      "[Press any Key]",
  };
  // The first entry stands for row 1, hence the offset of one. The extra blank compared after each
  // text shows that nothing follows it on the row.
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_EQ(rows[i + 1].substr(0, expected[i].size() + 1), expected[i] + " ") << "row " << i + 1;
  EXPECT_TRUE(Has(screen, "\x1b[1;36;40m   Users Password      : \x1b[1;33;40m******\r\n"));
  EXPECT_TRUE(Has(screen, "\x1b[1;36;40mDisplaying user status for \x1b[1;31;40mJOHN CALLER"));
  EXPECT_FALSE(Has(screen, "SECRET"));
  EXPECT_FALSE(Has(screen, "SPRING\x1b[2J"));
  EXPECT_TRUE(Has(screen, "TAPE D/L  has sucessfully resumed.\r\n"));
}

TEST_F(SysopTest, TimeKeysWorkWhileTheSysopReadsTheRecord) {
  CallerReachesTheMenu();
  door->waiter.SysopPresses(kMenuPrompt, {kF2});
  // Cursor Up is acted on as a time key and does not close the view; the space after it does.
  door->waiter.SysopPresses("[Press any Key]", {kUp, Key::Char(' ')});
  door->waiter.CallerTypes("will now resume.\r", "x\r");
  door->Run();
  EXPECT_TRUE(Has(Screen(), MinutesField(" 63")));
  EXPECT_DOUBLE_EQ(door->session.State.Clock.SessionDeadline, kDeadline + 300);
}

TEST_F(SysopTest, AShellVisitTellsTheCallerToWaitAndStopsTheirClock) {
  // Ten minutes left puts the deadline at 14:09:00, by the same one-minute margin as 60 minutes
  // gives 14:59:00. A visit of twenty minutes would run past it if the clock were not stopped.
  board.SetCallerLine(kMinutesLeft, "10");  // less time left than the visit lasts
  // Starting at -1 makes the checks fail if the shell effect never runs.
  int suspended_in_shell = -1, resumed_in_shell = -1;
  door->runner.shell_effect = [&] {
    suspended_in_shell = door->console.suspended;
    resumed_in_shell = door->console.resumed;
    door->clock.now += 20 * 60;
  };
  CallerReachesTheMenu();
  door->waiter.CallerTypes(kMenuPrompt, "zq");
  SysopPressesAt(At(0, 30), {kAltD});
  door->waiter.CallerTypes("You may now resume...\r\n \r\n", "x\r");
  EXPECT_EQ(door->Run(), 0);

  const std::string caller = Caller();
  EXPECT_TRUE(Has(caller, kMenuPrompt + "zq\r\n\r\n\r\n\r\n" + kYellow +
                              "Sysop has dropped to DOS.  Please wait...\r\n" + kStatusToCaller + "\r\n\r\n" +
                              kYellow + "Sysop has returned from DOS, You may now resume...\r\n \r\n" +
                              "x\r\n"));
  EXPECT_TRUE(Has(caller, kLeaving));  // "x" alone: the half-typed "zq" was discarded
  EXPECT_FALSE(Has(caller, kTimeUp));
  // 14:09:00 plus the twenty minutes spent in the shell is 14:29:00.
  EXPECT_DOUBLE_EQ(door->session.State.Clock.SessionDeadline, At(9, 0) + 20 * 60);

  EXPECT_EQ(door->runner.shells, 1);
  EXPECT_EQ(suspended_in_shell, 1);
  EXPECT_EQ(resumed_in_shell, 0);
  EXPECT_EQ(door->console.resumed, 1);
  const std::string& screen = Screen();
  EXPECT_TRUE(
      Has(screen, "\x1b[1;22H\x1b[1;33;40m Type\x1b[1;37;44m EXIT \x1b[1;33;40mto return to TAPE D/L  \r\n"));
  // Back from the shell the status line shows the 8 minutes the caller had at 14:00:30.
  const auto back = screen.find("Sysop has returned from DOS");
  ASSERT_NE(back, std::string::npos);
  EXPECT_NE(screen.rfind("\x1b[24;76H 8 ", back), std::string::npos);
  // The field must be drawn after the waiting notice and before the return notice, so an 8 left
  // from before the visit does not count.
  EXPECT_GT(screen.rfind("\x1b[24;76H 8 ", back), screen.find("Please wait..."));
}

TEST_F(SysopTest, AfterTheShellAWaitingCallerHasFourMinutesToAnswer) {
  // The visit takes one minute, from 14:00:30 to 14:01:30. The four minutes are counted from the
  // return, not from when the prompt first appeared, and the upper bound leaves two seconds of
  // slack.
  door->runner.shell_effect = [this] { door->clock.now += 60; };
  CallerReachesTheMenu();
  SysopPressesAt(At(0, 30), {kAltD});
  EXPECT_EQ(door->Run(), 0);
  EXPECT_TRUE(Has(Caller(), "You may now resume...\r\n \r\n" + kNoInput));
  // Back at 14:01:30; four minutes later the prompt gives up.
  EXPECT_GE(door->clock.now, At(5, 30));
  EXPECT_LE(door->clock.now, At(5, 32));
}

TEST_F(SysopTest, ACallerWhoHungUpDuringTheShellEndsTheDoorOnReturn) {
  door->runner.shell_effect = [this] {
    door->clock.now += 60;
    door->opener.line->carrier = false;
  };
  CallerReachesTheMenu();
  SysopPressesAt(At(0, 30), {kAltD});
  EXPECT_EQ(door->Run(), 0);
  EXPECT_TRUE(Has(Screen(), kCarrierDropped));
  EXPECT_FALSE(Has(Caller(), "Sysop has returned from DOS"));
  // The console is resumed even though the session is about to end.
  EXPECT_EQ(door->console.resumed, 1);
  EXPECT_LE(door->clock.now, At(1, 31));
}

TEST_F(SysopTest, AShellThatWillNotStartIsExplainedAndTheSessionGoesOn) {
  door->runner.shell_failure = "/no/such/shell: No such file or directory";
  CallerReachesTheMenu();
  door->waiter.SysopPresses(kMenuPrompt, {kAltD});
  door->waiter.CallerTypes("You may now resume...\r\n \r\n", "x\r");
  EXPECT_EQ(door->Run(), 0);
  EXPECT_TRUE(Has(Screen(), "The shell could not be started: /no/such/shell: No such file or directory\r\n"));
  // The caller gets the usual return notice, and the reason for the failure stays on the sysop's
  // screen.
  EXPECT_TRUE(Has(Caller(), kStatusToCaller + "\r\n\r\n" + kYellow +
                                "Sysop has returned from DOS, You may now resume..."));
  EXPECT_FALSE(Has(Caller(), "could not be started"));
  EXPECT_TRUE(Has(Caller(), kLeaving));
  // Suspend and resume stay paired when no shell ran.
  EXPECT_EQ(door->console.suspended, 1);
  EXPECT_EQ(door->console.resumed, 1);
}

TEST_F(SysopTest, AShellVisitFromInsideAChatIsCreditedOnce) {
  door->runner.shell_effect = [this] { door->clock.now += 20 * 60; };
  CallerReachesTheMenu();
  SysopPressesAt(At(0, 30), {kF7});
  SysopPressesAt(At(1, 30), {kAltD});  // back from the shell at 14:21:30
  // The Escape is set for two minutes after the return from the shell, so the chat is still open
  // when the door comes back.
  SysopPressesAt(At(23, 30), {kEsc});
  CallerLeavesAfterTheChat();
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = Caller();
  const auto drop = caller.find("Sysop has dropped to DOS.");
  ASSERT_NE(drop, std::string::npos);
  EXPECT_LT(caller.find(kChatOpening), drop);
  EXPECT_LT(drop, caller.find(kChatClosing));
  // The chat lasts 23 minutes, from 14:00:30 to 14:23:30, and the shell's twenty lie inside it.
  // Crediting both separately would add 43.
  EXPECT_DOUBLE_EQ(door->session.State.Clock.SessionDeadline, kDeadline + 23 * 60);
}

TEST_F(SysopTest, F10IsTakenOnceAndNotBeforeTheKeysAreArmed) {
  CallerReachesTheMenu();
  door->waiter.SysopPresses(kMenuPrompt, {kF10, kF10});
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = Caller();
  EXPECT_EQ(caller.substr(caller.size() - kReturnToBbs.size()), kReturnToBbs);
  EXPECT_EQ(Count(caller, "Sysop has requested"), 1u);

  // A start-up failure is reported and logged in full, whatever the sysop presses.
  Board broken;
  // Without its configuration file the door fails during start-up. The keys are already queued by
  // then, yet none of them may act: F10 sends no farewell and Alt-D starts no shell.
  std::remove(broken.Path("tardex.cfg").c_str());
  DoorRun early(broken);
  early.console.keys = {kF10, kF7, kAltD};
  EXPECT_EQ(early.Run("LOCAL"), 0);
  EXPECT_FALSE(Has(early.console.screen, "Sysop has requested"));
  EXPECT_EQ(early.runner.shells, 0);
  EXPECT_TRUE(broken.Exists("tardex.err"));
}

}  // namespace
}  // namespace tardex::testing
