// Where a word's two bytes stand in an area list, and the line ends passed over on the way: the
// vector compares must find what looking at every byte finds, on every instruction set.
#include "door/catalogue/letter_pairs.hpp"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tardex {
namespace {

// The finder takes this instruction set while the value lives, then the processor's widest again.
struct OnlyTarget {
  explicit OnlyTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }
  ~OnlyTarget() { hwy::SetSupportedTargetsForTest(0); }
};

// A byte is taken with its 0x20 bit set, as both cases of a letter are.
bool SameFolded(char a, char b) {
  return (static_cast<std::uint8_t>(a) | 0x20) == (static_cast<std::uint8_t>(b) | 0x20);
}

const char* LookAtEveryByte(char first, char second, std::size_t apart, const char* from, const char* to,
                            std::size_t& lines) {
  for (const char* p = from; p < to; ++p) {
    if (p + apart < to && SameFolded(*p, first) && SameFolded(p[apart], second)) return p;
    if (*p == '\n') ++lines;
  }
  return nullptr;
}

TEST(PairFinder, FindsWhatLookingAtEveryByteFindsAndCountsTheLinesBefore) {
  std::uint32_t state = 1987;
  auto random = [&state](std::uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  // Line ends, both cases of the pairs' letters, and bytes that fold onto them or onto a LF with
  // the 0x20 bit: "*" and LF, "Z" and 0x1A.
  const std::string alphabet = "\n\n\nZzQqSsTtAaRr*\x1a :.\x80\xda";
  std::string text;
  for (int i = 0; i < 5000; ++i) {
    text += random(3) ? std::string(random(200), 'x') : std::string();
    text += alphabet[random(alphabet.size())];
  }
  struct Case {
    std::string word;
    std::size_t at, apart;
  };
  const std::vector<Case> cases = {
      {"ZQ", 0, 1},    // two bytes side by side
      {"STAR", 0, 3},  // the first and the last of a word
      {"Q", 0, 0},     // a word of one byte
      {"*Z", 0, 1},    // a star, which a LF folds onto
  };
  for (const std::int64_t compares : hwy::SupportedAndGeneratedTargets())
    for (const Case& c : cases) {
      const OnlyTarget only(compares);
      SCOPED_TRACE(hwy::TargetName(compares));
      SCOPED_TRACE(c.word);
      const PairFinder finder({c.word}, WordPair{0, c.at, c.apart});
      const char first = c.word[c.at], second = c.word[c.at + c.apart];
      for (std::size_t from = 0; from < 70; from += 3) {
        const char* end = text.data() + text.size() - (from * 7) % 65;
        std::size_t lines = 0, expected_lines = 0;
        // Every place in turn, as the search walks a list.
        for (const char* at = text.data() + from;;) {
          const char* expected = LookAtEveryByte(first, second, c.apart, at, end, expected_lines);
          const char* found = finder.Find(at, end, lines);
          ASSERT_EQ(found, expected) << "from " << (at - text.data());
          ASSERT_EQ(lines, expected_lines) << "from " << (at - text.data());
          if (!found) break;
          at = found + 1;
        }
      }
    }
}

}  // namespace
}  // namespace tardex
