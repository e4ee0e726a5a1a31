/*
 * Checks how the door's words become a CommandLine: what is asked, the options, the words left
 * over and the text of a refusal. Each test runs a table of word lists or a few single calls
 * through ParseCommandLine and compares the fields. The two environment tests then hand the parsed
 * command on to a second function that may still change it, so parsing has to come first. The last
 * test follows a refusal into the line that is printed, for the door and for the converter.
 */
#include "door/flow/command_line.hpp"

#include <gtest/gtest.h>

#include "converter/command_line.hpp"

namespace tardex {
namespace {

using Action = CommandLine::Action;
using Line = DoorOptions::LineKind;

TEST(CommandLineTest, TodaysFormsPassThroughAsTheyStand) {
  struct Case {
    std::vector<std::string> args;
    std::string words;
  };
  // The "--" itself is dropped and ends the switches, so "-odd.cfg" after it counts as a word in
  // spite of its dash. With no switch for the line, the kind stays CallerFile.
  for (const Case& c : std::vector<Case>{
           {{}, ""},
           {{"LOCAL"}, "LOCAL"},
           {{"local"}, "local"},
           {{"/bbs/door/tardex.cfg"}, "/bbs/door/tardex.cfg"},
           {{"My", "Board.cfg"}, "My Board.cfg"},  // the board joins its words with blanks
           {{"--", "-odd.cfg"}, "-odd.cfg"},
       }) {
    const CommandLine command = ParseCommandLine(c.args);
    EXPECT_EQ(command.Asked, Action::Run) << c.words;
    EXPECT_EQ(command.Words, c.words);
    EXPECT_EQ(command.Options.Line, Line::CallerFile) << c.words;
  }
}

TEST(CommandLineTest, SwitchesOfTodaysBoards) {
  // A value may be the next word, as after --socket and -D, or be joined to its switch, as in -N3;
  // the next call adds the form with an equals sign.
  CommandLine c = ParseCommandLine({"--socket", "0", "-D", "/bbs/node3", "-N3", "--raw", "--utf8"});
  ASSERT_EQ(c.Asked, Action::Run) << c.Refusal;
  EXPECT_EQ(c.Options.Line, Line::Socket);
  EXPECT_EQ(c.Options.SocketDescriptor, 0);  // descriptor 0 is a socket like any other
  EXPECT_EQ(c.Options.DropPath, "/bbs/node3");
  EXPECT_EQ(c.Options.Node, 3);
  EXPECT_TRUE(c.Options.Raw);
  EXPECT_TRUE(c.Options.Utf8);
  // The values "0" and "/bbs/node3" belong to their switches and must not turn up again among the
  // words.
  EXPECT_EQ(c.Words, "");

  c = ParseCommandLine({"--stdio", "--telnet", "--console=/dev/tty2", "--detect-utf8", "LOCAL"});
  ASSERT_EQ(c.Asked, Action::Run) << c.Refusal;
  EXPECT_EQ(c.Options.Line, Line::Stdio);
  EXPECT_TRUE(c.Options.Telnet);
  EXPECT_TRUE(c.Options.DetectUtf8);
  EXPECT_EQ(c.Options.ConsoleDevice, "/dev/tty2");
  EXPECT_EQ(c.Words, "LOCAL");

  // The board's port to connect to: a name or an IPv4 address, or an IPv6 address in brackets.
  const struct {
    // Host and port stay text. The brackets are taken off and a zone is kept, so "[fe80::1%lo]:23"
    // gives "fe80::1%lo" and "23". Ports 1 and 65535 are the ends of the range; 0 and 65536 are
    // refused further down.
    std::vector<std::string> args;
    std::string host, port;
  } ports[] = {
      {{"--connect", "127.0.0.1:40123"}, "127.0.0.1", "40123"},
      {{"--connect=localhost:1"}, "localhost", "1"},
      {{"--connect", "[::1]:65535"}, "::1", "65535"},
      {{"--connect", "[fe80::1%lo]:23"}, "fe80::1%lo", "23"},
  };
  for (const auto& p : ports) {
    c = ParseCommandLine(p.args);
    ASSERT_EQ(c.Asked, Action::Run) << c.Refusal;
    EXPECT_EQ(c.Options.Line, Line::Connect);
    EXPECT_EQ(c.Options.ConnectHost, p.host);
    EXPECT_EQ(c.Options.ConnectPort, p.port);
  }

  // The number of days is optional: alone the switch means 7, and a "30" after it is taken as its
  // value, which the empty words below confirm.
  c = ParseCommandLine({"--report"});
  EXPECT_TRUE(c.Options.Report);
  EXPECT_EQ(c.Options.ReportDays, 7);
  c = ParseCommandLine({"--report", "30"});
  EXPECT_EQ(c.Options.ReportDays, 30);
  EXPECT_EQ(c.Words, "");
}

TEST(CommandLineTest, HelpVersionAndRefusals) {
  EXPECT_EQ(ParseCommandLine({"--help"}).Asked, Action::Help);
  EXPECT_EQ(ParseCommandLine({"-?"}).Asked, Action::Help);
  EXPECT_EQ(ParseCommandLine({"--version"}).Asked, Action::Version);
  struct Case {
    std::vector<std::string> args;
    std::string names;  // what the refusal must name
  };
  // A switch without its value is named itself, while a bad value such as "three" is named by what
  // was typed. A number out of range is refused like a word that is no number, as with node 0.
  for (const Case& c : std::vector<Case>{
           {{"--frobnicate"}, "--frobnicate"},
           {{"-x", "LOCAL"}, "-x"},
           {{"--socket"}, "--socket"},
           {{"--socket", "three"}, "three"},
           {{"--socket", "-1"}, "-1"},
           {{"-N", "0"}, "-N"},
           {{"--connect"}, "--connect"},
           {{"--connect", "2323"}, "'2323'"},
           {{"--connect", ":2323"}, "':2323'"},
           {{"--connect", "localhost:"}, "'localhost:'"},
           {{"--connect", "localhost:0"}, "'localhost:0'"},
           {{"--connect", "localhost:65536"}, "'localhost:65536'"},
           {{"--connect", "localhost:23x"}, "'localhost:23x'"},
           {{"--connect", "::1:2323"}, "'::1:2323'"},  // an IPv6 address wants its brackets
           {{"--connect", "[]:2323"}, "'[]:2323'"},
           {{"-N", "x"}, "-N"},
           {{"-D"}, "-D"},
           {{"--help", "--bogus"}, "--bogus"},  // a bad switch wins over --help
       }) {
    const CommandLine command = ParseCommandLine(c.args);
    EXPECT_EQ(command.Asked, Action::Refuse) << c.names;
    // Only the name is looked for, so the rest of the wording may change without breaking the
    // test.
    EXPECT_NE(command.Refusal.find(c.names), std::string::npos) << command.Refusal;
  }
}

// A board that rewrites line ends is named by a switch, or in the environment of the door batch.
TEST(CommandLineTest, RewrittenLineEndsFromTheSwitchOrTheEnvironment) {
  struct Case {
    std::vector<std::string> args;
    std::string environment;  // TARDEX_LINE_ENDS
    Action action;
    bool rewritten;
  };
  // An empty environment string changes nothing. The values are matched by exact case, so
  // "rewritten" is taken and "REWRITTEN" refused.
  for (const Case& c : std::vector<Case>{
           {{"--connect", "127.0.0.1:4000", "--raw"}, "", Action::Run, false},
           {{"--connect", "127.0.0.1:4000", "--raw", "--rewritten-line-ends"}, "", Action::Run, true},
           {{"--stdio"}, "rewritten", Action::Run, true},
           {{"--stdio", "--rewritten-line-ends"}, "kept", Action::Run, true},  // the switch wins
           {{"--stdio"}, "kept", Action::Run, false},
           {{"--stdio"}, "REWRITTEN", Action::Refuse, false},
           {{"--stdio"}, "crlf", Action::Refuse, false},
           {{"--help"}, "crlf", Action::Help, false},  // help still answers
       }) {
    CommandLine command = ParseCommandLine(c.args);
    // Changes the parsed command in place: a bad value turns Run into Refuse, but leaves Help as
    // it is.
    TakeLineEndsFromEnvironment(c.environment, command);
    const std::string trace = c.args.back() + " with '" + c.environment + "'";
    EXPECT_EQ(command.Asked, c.action) << trace;
    EXPECT_EQ(command.Options.RewrittenLineEnds, c.rewritten) << trace;
    if (c.action == Action::Refuse) {
      EXPECT_NE(command.Refusal.find("TARDEX_LINE_ENDS is '" + c.environment + "'"), std::string::npos)
          << command.Refusal;
    }
  }
}

// A board that re-encodes every byte is named the same two ways; it rewrites line ends as well.
TEST(CommandLineTest, ARecodedLineFromTheSwitchOrTheEnvironment) {
  struct Case {
    std::vector<std::string> args;
    std::string environment;  // TARDEX_LINE_BYTES
    Action action;
    bool recoded;
  };
  for (const Case& c : std::vector<Case>{
           {{"--stdio"}, "", Action::Run, false},
           {{"--stdio", "--recoded-line"}, "", Action::Run, true},
           {{"--stdio"}, "recoded", Action::Run, true},
           {{"--stdio"}, "kept", Action::Run, false},
           {{"--stdio"}, "utf8", Action::Refuse, false},
           {{"--help"}, "utf8", Action::Help, false},
       }) {
    CommandLine command = ParseCommandLine(c.args);
    TakeLineBytesFromEnvironment(c.environment, command);
    const std::string trace = c.args.back() + " with '" + c.environment + "'";
    EXPECT_EQ(command.Asked, c.action) << trace;
    EXPECT_EQ(command.Options.RecodedLine, c.recoded) << trace;
    // None of these cases gives --rewritten-line-ends, so the flag can only have come from the
    // recoding. The reverse is not asserted.
    if (c.recoded) EXPECT_TRUE(command.Options.RewrittenLineEnds) << trace;
    if (c.action == Action::Refuse)
      EXPECT_NE(command.Refusal.find("TARDEX_LINE_BYTES is 'utf8'"), std::string::npos) << command.Refusal;
  }
}

// The refusal goes to the board's log: whatever the words hold, it is one line and nothing in it
// acts on a terminal.
TEST(CommandLineTest, RefusedWordsAreShownEscapedOnOneLine) {
  struct Case {
    std::vector<std::string> args;
    std::string shown;  // how the refused word stands in the line
  };
  // A backslash is doubled so that a typed backslash and n cannot pass for a real line end. Two of
  // the literals are split because a hex escape takes in every hex digit that follows: unsplit,
  // the 31 would become part of \x9b.
  for (const Case& c : std::vector<Case>{
           {{"--bogus\x1b[2J\nFAKE: node 3 logged in"}, "'--bogus\\e[2J\\nFAKE: node 3 logged in'"},
           {{"--socket", "3\r\n"}, "'3\\r\\n'"},
           {{"-N", "\t7"}, "'\\t7'"},
           {{"--x\x07\x7f"}, "'--x\\x07\\x7f'"},
           {{"--back\\slash"}, "'--back\\\\slash'"},
           {{"--\xc2\x9b"
             "31m"},
            "'--\\xc2\\x9b31m'"},  // the 8-bit CSI, written in UTF-8
           {{"--\x9b"
             "31m"},
            "'--\\x9b31m'"},                        // and as a bare byte
           {{"--caf\xc3\xa9"}, "'--caf\xc3\xa9'"},  // UTF-8 text stays readable
           {{"--\xe2\x82"}, "'--\\xe2\\x82'"},      // a character cut short
       }) {
    const std::string line = RefusalLine(ParseCommandLine(c.args).Refusal);
    EXPECT_NE(line.find(c.shown), std::string::npos) << line;
    // The first line end must also be the last byte, which rules out a second one anywhere before
    // it.
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
      // Where char is signed, the bytes of the readable UTF-8 case would be negative and fail the
      // comparison with 0x20, hence the cast. The loop stops one short to leave out the closing
      // line end.
      const auto byte = static_cast<unsigned char>(line[i]);
      EXPECT_TRUE(byte >= 0x20 && byte != 0x7f) << "byte " << i << " of " << line;
    }
  }
  // The converter builds its line from the switch itself, and here the whole text is compared,
  // usage hint and line end included. The switch holds a terminal title sequence, from ESC to BEL,
  // and both ends of it must come out escaped.
  EXPECT_EQ(
      dropcvt::RefusedSwitchLine("-x\x1b]0;owned\x07\n"),
      "dropcvt: unknown switch '-x\\e]0;owned\\x07\\n' (usage: dropcvt [/S]; dropcvt --help tells more)\n");
}

}  // namespace
}  // namespace tardex
