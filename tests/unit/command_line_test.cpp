#include "door/flow/command_line.hpp"

#include <gtest/gtest.h>

namespace tardex {
namespace {

using Action = CommandLine::Action;
using Line = DoorOptions::LineKind;

TEST(CommandLineTest, TodaysFormsPassThroughAsTheyStand) {
  struct Case {
    std::vector<std::string> args;
    std::string words;
  };
  for (const Case& c : std::vector<Case>{
           {{}, ""},
           {{"LOCAL"}, "LOCAL"},
           {{"local"}, "local"},
           {{"/bbs/door/tardex.cfg"}, "/bbs/door/tardex.cfg"},
           {{"My", "Board.cfg"}, "My Board.cfg"},  // the board joins its words with blanks
           {{"--", "-odd.cfg"}, "-odd.cfg"},
       }) {
    const CommandLine command = ParseCommandLine(c.args);
    EXPECT_EQ(command.action, Action::Run) << c.words;
    EXPECT_EQ(command.words, c.words);
    EXPECT_EQ(command.options.Line, Line::CallerFile) << c.words;
  }
}

TEST(CommandLineTest, SwitchesOfTodaysBoards) {
  CommandLine c = ParseCommandLine({"--socket", "0", "-D", "/bbs/node3", "-N3", "--raw", "--utf8"});
  ASSERT_EQ(c.action, Action::Run) << c.refusal;
  EXPECT_EQ(c.options.Line, Line::Socket);
  EXPECT_EQ(c.options.SocketDescriptor, 0);  // descriptor 0 is a socket like any other
  EXPECT_EQ(c.options.DropPath, "/bbs/node3");
  EXPECT_EQ(c.options.Node, 3);
  EXPECT_TRUE(c.options.Raw);
  EXPECT_TRUE(c.options.Utf8);
  EXPECT_EQ(c.words, "");

  c = ParseCommandLine({"--stdio", "--telnet", "--console=/dev/tty2", "--detect-utf8", "LOCAL"});
  ASSERT_EQ(c.action, Action::Run) << c.refusal;
  EXPECT_EQ(c.options.Line, Line::Stdio);
  EXPECT_TRUE(c.options.Telnet);
  EXPECT_TRUE(c.options.DetectUtf8);
  EXPECT_EQ(c.options.ConsoleDevice, "/dev/tty2");
  EXPECT_EQ(c.words, "LOCAL");

  c = ParseCommandLine({"--report"});
  EXPECT_TRUE(c.options.Report);
  EXPECT_EQ(c.options.ReportDays, 7);
  c = ParseCommandLine({"--report", "30"});
  EXPECT_EQ(c.options.ReportDays, 30);
  EXPECT_EQ(c.words, "");
}

TEST(CommandLineTest, HelpVersionAndRefusals) {
  EXPECT_EQ(ParseCommandLine({"--help"}).action, Action::Help);
  EXPECT_EQ(ParseCommandLine({"-?"}).action, Action::Help);
  EXPECT_EQ(ParseCommandLine({"--version"}).action, Action::Version);
  struct Case {
    std::vector<std::string> args;
    std::string names;  // what the refusal must name
  };
  for (const Case& c : std::vector<Case>{
           {{"--frobnicate"}, "--frobnicate"},
           {{"-x", "LOCAL"}, "-x"},
           {{"--socket"}, "--socket"},
           {{"--socket", "three"}, "three"},
           {{"--socket", "-1"}, "-1"},
           {{"-N", "0"}, "-N"},
           {{"-N", "x"}, "-N"},
           {{"-D"}, "-D"},
           {{"--help", "--bogus"}, "--bogus"},  // a bad switch wins over --help
       }) {
    const CommandLine command = ParseCommandLine(c.args);
    EXPECT_EQ(command.action, Action::Refuse) << c.names;
    EXPECT_NE(command.refusal.find(c.names), std::string::npos) << command.refusal;
  }
}

}  // namespace
}  // namespace tardex
