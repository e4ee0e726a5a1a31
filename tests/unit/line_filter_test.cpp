// The caller's input as the door reads it: byte streams, as they arrive in one read or in many,
// and the keys and the receivers' closing frames found in them.
#include "platform/line_filter.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tardex {
namespace {

using namespace std::string_literals;

// lrzsz's rz, when it has missed the sender's "OO", sends its ZFIN again: this header, CR, LF
// with the high bit set, and often an XON.
const std::string kZfin = "**\x18"s + "B0800000000022d";
const std::string kZrinit = "**\x18"s + "B0100000063f694";
const std::string kZrqinit = "**\x18"s + "B00000000000000";
const std::string kCancel = std::string(10, '\x18') + std::string(10, '\b');

struct Case {
  const char* what;
  std::vector<std::string> reads;  // what each read of the line brought
  std::string keys;
  int closings = 0;
};

const std::vector<Case> kCases = {
    // Leftovers of a transfer.
    {"a late ZFIN, its LF with the high bit and an XON", {kZfin + "\r\x8a\x11"}, "", 1},
    {"a late ZFIN without them", {kZfin + "\r"}, "", 1},
    {"a late ZFIN ending in a plain LF", {kZfin + "\r\n"}, "", 1},
    {"the answer just after a late ZFIN", {kZfin + "\r\x8a\x11x\r"}, "x\r", 1},
    {"the answer after a late ZFIN without its tail", {kZfin + "\rx\r"}, "x\r", 1},
    {"a late ZFIN split across reads, then the answer",
     {"*", "*\x18", "B08000", "00000022d\r", "\x8a", "\x11X\r"},
     "X\r",
     1},
    {"every ZFIN of the three tries",
     {kZfin + "\r\x8a\x11" + kZfin + "\r\x8a\x11", kZfin + "\r\x8a\x11y\r"},
     "y\r",
     3},
    {"ZRINIT and ZRQINIT are no closing", {kZrinit + "\r\x8a\x11" + kZrqinit + "\r\x8a\x11m\r"}, "m\r", 0},
    {"a binary ZFIN header",
     {"*\x18"
      "A\x08\x00\x00\x00\x00\x12\x34"
      "y\r"s},
     "y\r",
     1},
    {"a binary header with an escaped byte",
     {"*\x18"
      "A\x09\x18\x51\x00\x00\x00\x12\x34"
      "y\r"s},
     "y\r",
     0},
    {"a binary header with a 32-bit CRC, split",
     {"*\x18"
      "C\x03\x00"s,
      "\x00\x00\x00\x01\x02\x03\x04"
      "y\r"s},
     "y\r",
     0},
    {"a receiver's cancel: CANs and backspaces", {kCancel + "y\r"}, "y\r", 0},
    {"a cancel split across reads",
     {"\x18\x18\x18\x18\x18", "\x18\x18\x18\x18\x18\b\b\b", "\b\b\b\b\b\b\bx\r"},
     "x\r",
     0},
    {"Xmodem and Ymodem answers and flow control",
     {"\x06\x15\x04\x11\x13"
      "y\x06\r"},
     "y\r",
     0},
    {"a header cut short gives back what broke it",
     {"**\x18"
      "B01zz\r"},
     "zz\r",
     0},
    // What terminal programs send.
    {"DEL is Backspace", {"lander\x7f\x7f\r"}, "lander\b\b\r", 0},
    {"BS and BEL stay as they are", {"ab\b\a\r"}, "ab\b\a\r", 0},
    {"CR LF is one Enter", {"x\r\ny\r\n"}, "x\ry\r", 0},
    {"CR NUL is one Enter", {"x\r"s + '\0' + "y\r" + '\0'}, "x\ry\r", 0},
    {"CR LF split across reads", {"x\r", "\n", "y"}, "x\ry", 0},
    {"two Enters are two", {"\r\r\n\r"}, "\r\r\r", 0},
    {"LF alone is Enter", {"x\ny\n"}, "x\ry\r", 0},
    {"a NUL alone is nothing", {"a"s + '\0' + "b"}, "ab", 0},
    {"cursor keys, CSI and SS3",
     {"\x1b[A\x1b[B\x1bOC\x1bOD"
      "x\r"},
     "x\r",
     0},
    {"function keys with parameters",
     {"\x1b[21~\x1b[1;5C\x1bOQ\x1b[[B"
      "q"},
     "q",
     0},
    {"a function key split across reads", {"\x1b", "[", "2", "1~", "y"}, "y", 0},
    {"an OSC string up to BEL, and one up to ESC backslash", {"\x1b]0;owned\x07ok\x1b]2;x\x1b\\!"}, "ok!", 0},
    {"Alt and a key is one sequence",
     {"\x1b"
      "d"
      "x"},
     "x",
     0},
    {"ESC before a control character gives back the control", {"\x1b\r"}, "\r", 0},
    {"a sequence broken by Enter keeps the Enter", {"\x1b[12\r"}, "\r", 0},
    {"code page 437 letters pass, 0x8A among them", {"\x8e\x99\x8a\r"}, "\x8e\x99\x8a\r", 0},
    // Stars the caller types are no header.
    {"a star and a name", {"*.zip\r"}, "*.zip\r", 0},
    {"two stars and Enter", {"**\r"}, "**\r", 0},
    {"three stars", {"***x"}, "***x", 0},
    {"a star at the end of a read waits for the next byte", {"a*"}, "a", 0},
    {"and comes with it", {"a*", "b"}, "a*b", 0},
    {"a Ctrl-X the caller typed is dropped", {"\x18q"}, "q", 0},
};

TEST(LineFilter, TakesLeftoversAndTerminalSequencesOutOfTheCallersKeys) {
  for (const Case& c : kCases) {
    LineFilter filter;
    std::string keys;
    int closings = 0;
    for (const auto& read : c.reads) {
      const LineFilter::Result result = filter.Feed(read);
      keys += result.Keys;
      closings += result.Closings;
    }
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_EQ(closings, c.closings) << c.what;
  }
}

// The same bytes give the same keys however the reads split them.
TEST(LineFilter, AnySplitOfAStreamGivesTheSameKeys) {
  const std::string stream = "a*b" + kZfin + "\r\x8a\x11" + kCancel + "\x1b[A\x1b[[Cx\r\ny\r" + '\0' +
                             "*\x18"
                             "A\x08\x18\x51\x00\x00\x00\x12\x34"s +
                             "\x1b]0;t\x07z\x7f\r";
  const std::string keys = "a*bx\ry\rz\b\r";
  for (std::size_t size = 1; size <= 7; ++size) {
    LineFilter filter;
    std::string got;
    int closings = 0;
    for (std::size_t at = 0; at < stream.size(); at += size) {
      const LineFilter::Result result = filter.Feed(std::string_view(stream).substr(at, size));
      got += result.Keys;
      closings += result.Closings;
    }
    EXPECT_EQ(got, keys) << "reads of " << size;
    EXPECT_EQ(closings, 2) << "reads of " << size;
  }
}

// Each key says how far into the bytes fed it came, so that a line can give back the rest as it was.
TEST(LineFilter, EachKeySaysWhereItsBytesEnd) {
  const struct {
    std::string bytes;
    std::string keys;
    std::vector<std::size_t> ends;
  } cases[] = {
      {"ab", "ab", {1, 2}},
      {"x\x1b[Ay", "xy", {1, 5}},
      {"\r\nz", "\rz", {1, 3}},
      {"*b", "*b", {2, 2}},  // a pad is known to be typed at the byte after it
      {kZrinit + "\r\x8aq", "q", {kZrinit.size() + 3}},
  };
  for (const auto& c : cases) {
    const LineFilter::Result result = LineFilter().Feed(c.bytes);
    EXPECT_EQ(result.Keys, c.keys);
    EXPECT_EQ(result.Ends, c.ends) << c.keys;
  }
}

}  // namespace
}  // namespace tardex
