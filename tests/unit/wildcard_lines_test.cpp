// Picking the catalogue lines a wildcard name may match by their column 10 and the bytes their
// name and extension columns must hold: the vector compares must pick exactly the lines looking
// at every line picks, wherever the block begins and ends, with every instruction set.
#include "door/catalogue/wildcard_lines.hpp"

#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tardex {
namespace {

// The scan takes this instruction set while the value lives, then the processor's widest again.
struct OnlyTarget {
  explicit OnlyTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }
  ~OnlyTarget() { hwy::SetSupportedTargetsForTest(0); }
};

std::uint8_t Folded(char c) { return static_cast<std::uint8_t>(c) | 0x20; }

bool LineHolds(const LineNeeds& needs, const char* line, std::size_t size) {
  if (needs.ExtensionFirst &&
      (size <= kExtensionColumn ||
       (line[kExtensionColumn] != ' ' && Folded(line[kExtensionColumn]) != needs.ExtensionFirst)))
    return false;
  for (int i = 0; i < needs.Count; ++i) {
    bool held = false;
    for (std::size_t j = 0; j < kNeedColumns && j < size; ++j)
      held = held || Folded(line[j]) == needs.Folded[i];
    if (!held) return false;
  }
  return true;
}

const char* LookAtEveryLine(const LineNeeds& needs, const char* from, const char* to) {
  for (const char* p = from; p + 1 < to; ++p)
    if (*p == '\n' && LineHolds(needs, p + 1, static_cast<std::size_t>(to - p - 1))) return p + 1;
  return nullptr;
}

TEST(WildcardLineFinder, PicksWhatLookingAtEveryLinePicks) {
  std::uint32_t state = 2027;
  auto random = [&state](std::uint32_t n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  // Line ends, blanks, both cases of the letters looked for, and bytes that fold onto one of them
  // with the 0x20 bit only: Z and z, Q and q, 0xDA and 0xFA, the mark.
  const std::string alphabet = "\n\n\n\n\r  ZzQqHh\xda\xfa\x1a";
  std::string text;
  for (int i = 0; i < 20000; ++i) {
    // Runs long enough for whole turns without a line end, and short lines among them.
    text += random(3) ? std::string(random(random(8) ? 14 : 200), 'x') : std::string();
    text += alphabet[random(alphabet.size())];
  }
  const struct {
    const char* what;
    LineNeeds needs;
  } cases[] = {
      {"an extension's first", {{}, 0, 'z'}},
      {"it and a byte", {{'q'}, 1, 'z'}},
      {"it and two bytes", {{'q', 'h'}, 2, 'z'}},
      {"a blank first", {{'h'}, 1, ' '}},
      {"a first from 0x80 up", {{0xfa}, 1, 0xfa}},
      {"a byte without a first", {{'q'}, 1, 0}},
      {"two bytes without a first", {{'q', 'z'}, 2, 0}},
      {"nothing: every line", {{}, 0, 0}},
  };
  // Every instruction set the scan was built for and the processor has, the narrowest included.
  for (const std::int64_t compares : hwy::SupportedAndGeneratedTargets())
    for (const auto& c : cases) {
      const OnlyTarget only(compares);
      SCOPED_TRACE(hwy::TargetName(compares));
      SCOPED_TRACE(c.what);
      const WildcardLineFinder finder(c.needs);
      for (std::size_t from = 0; from < 70; ++from) {
        const char* begin = text.data() + from;
        const char* end = text.data() + text.size() - (from * 7) % 65;
        // Every line picked in turn, as the wildcard pass walks a block.
        for (const char* at = begin;;) {
          const char* expected = LookAtEveryLine(c.needs, at, end);
          const char* found = finder.Find(at, end);
          ASSERT_EQ(found, expected) << "from " << (at - text.data());
          if (!found) break;
          ASSERT_EQ(finder.MayHold(found, static_cast<std::size_t>(end - found)), true);
          at = found;
        }
      }
      // Blocks shorter than one turn of the compares, and a line at the block's start.
      for (std::size_t length = 0; length < 300; ++length)
        for (std::size_t from = 0; from < 400; from += 37) {
          const char* begin = text.data() + from;
          ASSERT_EQ(finder.Find(begin, begin + length), LookAtEveryLine(c.needs, begin, begin + length))
              << "from " << from << " length " << length;
          ASSERT_EQ(finder.MayHold(begin, length), LineHolds(c.needs, begin, length))
              << "from " << from << " length " << length;
        }
    }
}

}  // namespace
}  // namespace tardex
