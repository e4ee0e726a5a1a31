// The telnet protocol as the door speaks it, byte streams in and out.
#include "platform/telnet_codec.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tardex {
namespace {

// Byte strings with NUL and 0xFF in them, written as the wire carries them.
std::string B(std::initializer_list<int> bytes) {
  // Appending one char at a time keeps a 0 byte as data, where a string built from a C literal
  // would end at it.
  std::string s;
  // Values from 128 to 255 don't fit a signed char, but the cast keeps their bit pattern, so 255
  // goes in as the single byte 0xFF.
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// IAC opens each command. DO, DONT, WILL and WONT take one option byte after it, and SB runs until
// IAC SE. The codes 241 to 249 used below stand between SE and SB and take no option.
constexpr int IAC = 255, DONT = 254, DO = 253, WONT = 252, WILL = 251, SB = 250, SE = 240;
constexpr int BINARY = 0, ECHO_ = 1, SGA = 3, TTYPE = 24, NAWS = 31;

// Each row feeds a fresh codec its reads in order, then compares everything gathered. Data and
// answers are checked apart, so a command that leaked into the data, or a reply sent where silence
// is due, fails the row.
TEST(TelnetCodec, CallersBytesBecomeTheDoorsDataAndAnswers) {
  // Some rows write "a\xff" and "b" as two adjacent literals, because a \x escape takes in every
  // hex digit after it and b is one: "\xffb" would be a single escape too large for a char.
  const struct {
    const char* what;
    // This decides how the same bytes are read. After the greeting, DO ECHO_ agrees to an offer
    // already made and gets no answer; without it, DO ECHO_ is a fresh request and is answered
    // WILL ECHO_.
    bool greeted;                    // the door has sent its greeting first
    // Where one read ends matters: the codec has to remember a lone IAC, a half request, a CR or
    // an open subnegotiation until the next read.
    std::vector<std::string> reads;  // as they arrive, one read each
    std::string data;
    std::string answers;
  } cases[] = {
      {"plain text", true, {"hello"}, "hello", ""},
      {"IAC IAC is one 0xFF",
       true,
       {"a" + B({IAC, IAC}) + "b"},
       "a\xff"
       "b",
       ""},
      {"every command without an option is taken out",
       true,
       {"a" + B({IAC, 241, IAC, 242, IAC, 243, IAC, 244, IAC, 245,
                 IAC, 246, IAC, 247, IAC, 248, IAC, 249, IAC, SE}) +
        "b"},
       "ab",
       ""},
      {"the caller offers its window size and 8 bits: yes",
       false,
       {B({IAC, WILL, NAWS, IAC, WILL, BINARY})},
       "",
       B({IAC, DO, NAWS, IAC, DO, BINARY})},
      {"the caller offers what the door does not take: no",
       false,
       {B({IAC, WILL, TTYPE, IAC, WILL, ECHO_})},
       "",
       B({IAC, DONT, TTYPE, IAC, DONT, ECHO_})},
      {"the caller asks the door to echo and to skip go-ahead: yes",
       false,
       {B({IAC, DO, ECHO_, IAC, DO, SGA})},
       "",
       B({IAC, WILL, ECHO_, IAC, WILL, SGA})},
      {"the caller asks for what the door does not do: no",
       false,
       {B({IAC, DO, TTYPE})},
       "",
       B({IAC, WONT, TTYPE})},
      {"switching off what is already off is taken in silence",
       false,
       {B({IAC, DONT, ECHO_, IAC, WONT, NAWS, IAC, DONT, TTYPE})},
       "",
       ""},
      {"agreeing to the greeting is taken in silence",
       true,
       {B({IAC, DO, ECHO_, IAC, DO, SGA, IAC, DO, BINARY, IAC, WILL, BINARY, IAC, WILL, NAWS})},
       "",
       ""},
      {"refusing the greeting is taken in silence",
       true,
       {B({IAC, DONT, ECHO_, IAC, DONT, SGA, IAC, WONT, BINARY, IAC, WONT, NAWS})},
       "",
       ""},
      {"asking again after a refusal gets an answer",
       true,
       {B({IAC, DONT, ECHO_}), B({IAC, DO, ECHO_})},
       "",
       B({IAC, WILL, ECHO_})},
      {"what is on stays on when offered again",
       false,
       {B({IAC, WILL, BINARY}), B({IAC, WILL, BINARY, IAC, DO, ECHO_, IAC, DO, ECHO_})},
       "",
       B({IAC, DO, BINARY, IAC, WILL, ECHO_})},
      {"switching off what is on is confirmed once",
       false,
       {B({IAC, WILL, BINARY, IAC, DO, ECHO_}), B({IAC, WONT, BINARY, IAC, DONT, ECHO_, IAC, WONT, BINARY})},
       "",
       B({IAC, DO, BINARY, IAC, WILL, ECHO_, IAC, DONT, BINARY, IAC, WONT, ECHO_})},
      {"a subnegotiation is taken out whole",
       true,
       {"a" + B({IAC, SB, TTYPE, 0}) + "xterm" + B({IAC, SE}) + "b"},
       "ab",
       ""},
      {"Enter as CR NUL and as CR LF is one CR", true, {"1\r" + B({0}) + "2\r\n3"}, "1\r2\r3", ""},
      {"CR before anything else stays, and so does a lone LF", true, {"\r\r\nx\ry\n"}, "\r\rx\ry\n", ""},
      {"NUL and LF away from CR are data", true, {B({0}) + "\n"}, B({0}) + "\n", ""},
      {"a command between CR and LF leaves Enter whole", true, {"\r" + B({IAC, 241}) + "\n"}, "\r", ""},
      {"IAC IAC after CR is data", true, {"\r" + B({IAC, IAC})}, "\r\xff", ""},
      {"split across reads: IAC IAC",
       true,
       {"a" + B({IAC}), B({IAC}) + "b"},
       "a\xff"
       "b",
       ""},
      {"split across reads: a request",
       false,
       {B({IAC}), B({DO}), B({ECHO_}) + "z"},
       "z",
       B({IAC, WILL, ECHO_})},
      {"split across reads: CR and LF", true, {"x\r", "\ny"}, "x\ry", ""},
      {"split across reads: CR and NUL", true, {"x\r", B({0}) + "y"}, "x\ry", ""},
      {"split across reads: a subnegotiation",
       true,
       {B({IAC, SB, TTYPE}), "vt1", "00" + B({IAC}), B({SE}) + "ok"},
       "ok",
       ""},
      {"a subnegotiation never closed ends at the next command",
       false,
       {B({IAC, SB, TTYPE, 0}) + "vt" + B({IAC, DO, ECHO_}) + "ok"},
       "ok",
       B({IAC, WILL, ECHO_})},
  };
  for (const auto& c : cases) {
    TelnetCodec codec;
    // The greeting's bytes are dropped here; the call is made for the offers and requests it
    // leaves pending in the codec.
    if (c.greeted) codec.Greeting();
    std::string data, answers;
    // Decode adds to both strings, so they are declared outside this loop and hold the result of
    // all the reads of a row.
    for (const auto& read : c.reads) codec.Decode(read, data, answers);
    EXPECT_EQ(data, c.data) << c.what;
    EXPECT_EQ(answers, c.answers) << c.what;
  }
}

TEST(TelnetCodec, GreetsWithEchoGoAheadAnd8BitsAndAsksForTheWindow) {
  TelnetCodec codec;
  EXPECT_EQ(codec.Greeting(),
            B({IAC, WILL, ECHO_, IAC, WILL, SGA, IAC, WILL, BINARY, IAC, DO, BINARY, IAC, DO, NAWS}));
  std::string data, answers;
  // The caller accepts the echo, refuses SGA and agrees to send 8 bits itself. It leaves the
  // door's own offer of BINARY open, so the two directions of one option must be tracked apart.
  codec.Decode(B({IAC, DO, ECHO_, IAC, DONT, SGA, IAC, WILL, BINARY}), data, answers);
  EXPECT_TRUE(codec.DoorDoes(ECHO_));
  EXPECT_FALSE(codec.DoorDoes(SGA));
  EXPECT_FALSE(codec.DoorDoes(BINARY));  // not answered yet
  EXPECT_TRUE(codec.CallerDoes(BINARY));
}

// A size is two numbers of two bytes, high byte first. In the wide row the doubled 0xFF counts as
// one byte, so 1, 255 gives 1 * 256 + 255 = 511 columns.
TEST(TelnetCodec, KeepsTheWindowSizeTheTerminalTells) {
  const struct {
    const char* what;
    std::vector<std::string> reads;
    // Stays empty until a complete size has come; the row with only two bytes of size leaves it
    // so.
    std::optional<WindowSize> window;
  } cases[] = {
      {"80 by 25", {B({IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE})}, WindowSize{80, 25}},
      {"wide, with a 0xFF doubled in it",
       {B({IAC, SB, NAWS, 1, IAC, IAC, 0, 50, IAC, SE})},
       WindowSize{511, 50}},
      {"split across reads", {B({IAC, SB, NAWS, 0}), B({132, 0, 43, IAC}), B({SE})}, WindowSize{132, 43}},
      {"the latest size counts",
       {B({IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE}), B({IAC, SB, NAWS, 0, 100, 0, 40, IAC, SE})},
       WindowSize{100, 40}},
      {"too short to be a size", {B({IAC, SB, NAWS, 0, 80, IAC, SE})}, std::nullopt},
      {"never told", {"abc"}, std::nullopt},
  };
  for (const auto& c : cases) {
    TelnetCodec codec;
    std::string data, answers;
    for (const auto& read : c.reads) codec.Decode(read, data, answers);
    EXPECT_EQ(codec.Window(), c.window) << c.what;
  }
}

// Only 0xFF changes on the way out: 254, NUL and CR LF pass as they are, and a run of two 0xFF
// becomes four.
TEST(TelnetCodec, DoublesEvery0xFFOnTheWayOut) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"plain\r\n", "plain\r\n"},
      {B({IAC}), B({IAC, IAC})},
      {"a" + B({IAC, IAC}) + "b", "a" + B({IAC, IAC, IAC, IAC}) + "b"},
      {B({0, 13, 254, 255, 0}), B({0, 13, 254, 255, 255, 0})},
  };
  for (const auto& [door, wire] : cases) EXPECT_EQ(TelnetCodec::Encode(door), wire);
}

// What a transfer sends comes through unchanged, whatever bytes it holds and however the
// reads fall.
TEST(TelnetCodec, EveryByteSurvivesTheWireInBinaryMode) {
  // Three rounds put 0xFF directly before 0 twice, so the byte after a doubled pair is tested as
  // well.
  std::string all;
  for (int round = 0; round < 3; ++round)
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  // Adds the pairs that text mode would shorten, CR LF and CR NUL, and two 0xFF in a row, which
  // travel as four.
  all += "\r\n\r" + B({0, IAC, IAC, 13, 10});
  const std::string wire = TelnetCodec::Encode(all);
  // The 776 bytes become 781 on the wire, one more for each of the five 0xFF. Reads of one byte
  // split every doubled pair; reads of two split the first, at offsets 255 and 256, but take the
  // second whole, at 512 and 513.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{7}, wire.size()}) {
    TelnetCodec codec;
    // A new codec starts in text mode, where CR LF and CR NUL each come out as one CR; file data
    // would lose bytes that way.
    codec.SetTextMode(false);
    std::string data, answers;
    for (std::size_t i = 0; i < wire.size(); i += chunk) codec.Decode(wire.substr(i, chunk), data, answers);
    EXPECT_EQ(data, all) << "reads of " << chunk;
    EXPECT_EQ(answers, "");
  }
}

// Two ends that both answer by these rules run out of things to say: each greets the other,
// and whatever comes back is answered until nothing is left.
TEST(TelnetCodec, TwoEndsAnsweringEachOtherFallSilent) {
  TelnetCodec a, b;
  std::string to_b = a.Greeting(), to_a = b.Greeting();
  int rounds = 0;
  while (!(to_a.empty() && to_b.empty())) {
    // Allows four rounds at most, so two ends that keep answering each other fail the test instead
    // of looping forever.
    ASSERT_LT(++rounds, 5) << "still talking";
    // Replies are collected in fresh strings and handed over only after both ends have decoded, so
    // each round carries just what the previous one produced.
    std::string data, from_a, from_b;
    b.Decode(to_b, data, from_b);
    a.Decode(to_a, data, from_a);
    EXPECT_EQ(data, "");
    to_b = from_a;
    to_a = from_b;
  }
  // Both take 8 bits and no go-ahead; neither lets the other echo for it.
  EXPECT_TRUE(a.DoorDoes(BINARY) && a.CallerDoes(BINARY) && a.DoorDoes(SGA) && a.CallerDoes(SGA));
  // Each end offers to echo and turns down the same offer from the other with DONT ECHO_, so both
  // offers end refused.
  EXPECT_FALSE(a.DoorDoes(ECHO_) || b.DoorDoes(ECHO_));
}

}  // namespace
}  // namespace tardex
