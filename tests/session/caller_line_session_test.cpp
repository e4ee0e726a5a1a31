// Whole sessions on the lines of today's boards: which line the door opens, and a caller whose
// terminal speaks UTF-8.
#include <gtest/gtest.h>

#include "platform/charset_probe.hpp"
#include "tests/support/fakes.hpp"
#include "tests/support/session_texts.hpp"

namespace tardex::testing {
namespace {

struct CallerLineTest : ::testing::Test {
  Board board;
  DoorRun door{board};
};

TEST_F(CallerLineTest, TheSwitchesChooseTheLineAndWhetherItSpeaksTelnet) {
  using Kind = DoorOptions::LineKind;
  const struct {
    const char* what;
    Kind kind;
    int socket;
    bool telnet_switch, raw;
    bool stdio;
    int fd;
    bool telnet;
  } cases[] = {
      {"a socket speaks telnet", Kind::Socket, 7, false, false, false, 7, true},
      {"a socket on descriptor 0", Kind::Socket, 0, false, false, false, 0, true},
      {"a socket the board strips", Kind::Socket, 7, false, true, false, 7, false},
      {"standard I/O is raw", Kind::Stdio, -1, false, false, true, 0, false},
      {"standard I/O with telnet", Kind::Stdio, -1, true, false, true, 0, true},
      {"--raw wins over --telnet", Kind::Stdio, -1, true, true, true, 0, false},
  };
  for (const auto& c : cases) {
    Board b;
    DoorRun run(b);
    run.session.Values.Options.Line = c.kind;
    run.session.Values.Options.SocketDescriptor = c.socket;
    run.session.Values.Options.Telnet = c.telnet_switch;
    run.session.Values.Options.Raw = c.raw;
    CallerAnswers(run, {"x\r"});  // the caller leaves at the main menu
    EXPECT_EQ(run.Run(), 0) << c.what;
    EXPECT_TRUE(run.opener.requests.empty()) << c.what << ": no serial device is opened";
    ASSERT_EQ(run.opener.connections.size(), 1u) << c.what;
    EXPECT_EQ(run.opener.connections[0].Stdio, c.stdio) << c.what;
    EXPECT_EQ(run.opener.connections[0].Fd, c.fd) << c.what;
    EXPECT_EQ(run.opener.connections[0].Telnet, c.telnet) << c.what;
    // The caller file still names the speed the status line shows.
    EXPECT_EQ(run.session.Values.Run.ConnectSpeedText, "2400") << c.what;
    EXPECT_NE(run.Caller().find(kLeavingWords), std::string::npos) << c.what;
  }
}

TEST_F(CallerLineTest, AConnectionThatCannotBeOpenedIsAStartUpFailure) {
  door.session.Values.Options.Line = DoorOptions::LineKind::Socket;
  door.session.Values.Options.SocketDescriptor = 9;
  door.opener.fail = true;
  EXPECT_EQ(door.Run(), 0);
  EXPECT_NE(door.console.screen.find("Comm Port I/O Error"), std::string::npos);
  EXPECT_NE(board.Read("tardex.err").find("ERROR 57"), std::string::npos);
}

TEST_F(CallerLineTest, AUtf8CallerSeesThePicturesInUtf8AndTypesInUtf8) {
  door.session.Values.Options.Utf8 = true;
  door.waiter.CallerTypes(kAnyKey, " ");
  // An e acute typed in UTF-8 is one character: echoed as it was typed, not as two.
  door.waiter.CallerTypes(kMenuPrompt, "\xc3\xa9\r");
  door.waiter.CallerTypes(kMenuPrompt, "x\r");
  EXPECT_EQ(door.Run(), 0);
  const std::string caller = door.Caller();
  EXPECT_NE(caller.find("\u00AB" + kLeavingWords + "\u00BB"), std::string::npos);
  EXPECT_EQ(caller.find('\xae'), std::string::npos) << "no code page 437 byte reaches the caller";
  EXPECT_NE(caller.find(kMenuPrompt + "\xc3\xa9\r\n"), std::string::npos);
  // The sysop's screen is as ever: code page 437 from the door.
  EXPECT_NE(door.console.screen.find(kLeaving), std::string::npos);
}

TEST_F(CallerLineTest, TheTerminalIsAskedWhetherItSpeaksUtf8) {
  const struct {
    const char* what;
    std::string answer;  // what the terminal says to the two cursor-position requests
    bool utf8;
  } cases[] = {
      {"the cursor moved one column", "\x1b[1;1R\x1b[1;2R", true},
      {"the cursor moved two columns", "\x1b[1;1R\x1b[1;3R", false},
      {"no answer within a second", "", false},
  };
  for (const auto& c : cases) {
    Board b;
    DoorRun run(b);
    run.session.Values.Options.DetectUtf8 = true;
    if (!c.answer.empty()) run.waiter.CallerTypes(CharsetProbeText(), c.answer);
    CallerAnswers(run, {"x\r"});  // the caller leaves at the main menu
    const double started = run.clock.now;
    EXPECT_EQ(run.Run(), 0) << c.what;
    const std::string caller = run.Caller();
    EXPECT_EQ(caller.rfind(CharsetProbeText(), 0), 0u) << c.what << ": the question comes first";
    EXPECT_EQ(caller.find(kLeavingWords + "\u00BB") != std::string::npos, c.utf8) << c.what;
    EXPECT_EQ(caller.find(kLeavingWords + "\xaf") != std::string::npos, !c.utf8) << c.what;
    EXPECT_LT(run.clock.now - started, 60) << c.what;
  }
}

}  // namespace
}  // namespace tardex::testing
