// Finding the lines of interest and the end-of-file mark in a block of a DOS text: the vector
// compares must find exactly what looking at every byte finds, wherever the block begins and ends.
#include "door/catalogue/line_starts.hpp"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tardex {
namespace {

// Lets a line go when its second byte, if at hand, is an "x".
struct NoXSecond final : LineStartCheck {
  bool MayBeWanted(std::string_view line_start) const override {
    return line_start.size() < 2 || line_start[1] != 'x';
  }
};

// Lets a line go unless its second byte, if at hand, is an upper-case Z, an @ or a CR: a check
// with few second bytes, none of them a first, which the widest compares look at before the
// check itself.
struct FewSeconds final : LineStartCheck {
  bool MayBeWanted(std::string_view line_start) const override {
    return line_start.size() < 2 || line_start[1] == 'Z' || line_start[1] == '@' || line_start[1] == '\r';
  }
};

// The scan takes this instruction set while the value lives, then the processor's widest again.
struct OnlyTarget {
  explicit OnlyTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }
  ~OnlyTarget() { hwy::SetSupportedTargetsForTest(0); }
};

const char* LookAtEveryByte(std::string_view firsts, const char* from, const char* to,
                            const LineStartCheck* check = nullptr) {
  for (const char* p = from; p < to; ++p) {
    if (*p == kEndOfFileMark) return p;
    if (*p == '\n' && firsts.find(p[1]) != std::string_view::npos &&
        (!check || p + 2 > to || check->MayBeWanted(std::string_view(p + 1, 2))))
      return p;
  }
  return nullptr;
}

TEST(LineStartFinder, FindsWhatLookingAtEveryByteFinds) {
  std::uint32_t state = 2024;
  auto random = [&state](std::uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  // Line ends, the mark, both cases of letters, blanks, and bytes that share a first's low four
  // bits or fold onto one with the 0x20 bit: N/n, "0" and " ", 0x0E and ".", 0xC7 and 0xE7.
  const std::string alphabet = "\n\n\n\r\x1a NnnmAaZ0@Pp.\x0e\t\x80\xc7\xe7\xff";
  std::string text;
  for (int i = 0; i < 6000; ++i) {
    // Mostly long runs without a line end, so the wider compares pass over whole turns.
    text += random(4) ? std::string(random(150), 'x') : std::string();
    text += alphabet[random(alphabet.size())];
  }
  text += '\n';  // the readable byte after every range below
  const std::vector<std::string> sets = {
      "",          // the mark alone
      "Nn ",       // a letter of either case and a blank
      "N ",        // the letter in one case only: the other case is looked at and let go
      ".\r\n ",    // what begins a name with its dot, empty lines among them
      "0 ",        // two firsts that share their low bits
      "0 N.",      // and two more beside them
      "\xc7 ",     // a first at 0x80 or above
      "Aa.\t \r",  // more firsts than the vector compares take
      "Aa.\t \rN"  // and one more after those
  };
  // Every instruction set the scan was built for and the processor has, the narrowest included.
  const std::vector<std::int64_t> widths = hwy::SupportedAndGeneratedTargets();
  const NoXSecond no_x;
  const FewSeconds few_seconds;
  for (const LineStartCheck* check :
       {static_cast<const LineStartCheck*>(nullptr), static_cast<const LineStartCheck*>(&no_x),
        static_cast<const LineStartCheck*>(&few_seconds)})
    for (const std::int64_t compares : widths)
      for (const std::string& firsts : sets) {
        const OnlyTarget only(compares);
        SCOPED_TRACE(hwy::TargetName(compares));
        SCOPED_TRACE(!check           ? "without a check"
                     : check == &no_x ? "with a check"
                                      : "with a check of few seconds");
        const LineStartFinder finder(firsts, check);
        for (std::size_t from = 0; from < 70; ++from) {
          const char* begin = text.data() + from;
          const char* end = text.data() + text.size() - 1 - (from * 7) % 65;
          // Every hit in turn, as a reader walks a block.
          for (const char* at = begin;;) {
            const char* expected = LookAtEveryByte(firsts, at, end, check);
            const char* found = finder.Find(at, end);
            ASSERT_EQ(found, expected) << "firsts \"" << firsts << "\" from " << (at - text.data());
            if (!found) break;
            at = found + 1;
          }
        }
        // Short ranges, shorter than one turn of the compares.
        for (std::size_t length = 0; length < 70; ++length)
          for (std::size_t from = 0; from < 200; from += 13)
            ASSERT_EQ(finder.Find(text.data() + from, text.data() + from + length),
                      LookAtEveryByte(firsts, text.data() + from, text.data() + from + length, check))
                << "firsts \"" << firsts << "\" from " << from << " length " << length;
      }
}

TEST(LineStartFinder, TheByteAfterTheRangeTellsTheLastLineEnd) {
  const std::string text = "xx\nAyy\n";
  const LineStartFinder finder("A");
  EXPECT_EQ(finder.Find(text.data(), text.data() + 3), text.data() + 2);  // the A after the range
  EXPECT_EQ(finder.Find(text.data() + 3, text.data() + 7), nullptr);      // a LF then a line end
  EXPECT_EQ(finder.Find(text.data(), text.data() + 2), nullptr);
  const std::string marked = std::string(100, 'y') + "\x1a" + "\nA";
  EXPECT_EQ(finder.Find(marked.data(), marked.data() + marked.size() - 1), marked.data() + 100);
}

}  // namespace
}  // namespace tardex
