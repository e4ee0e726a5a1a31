// Written once for every processor, as the line starts are: Highway compiles the part between
// HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE for each instruction set, and the widest one the
// processor has is called at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "door/catalogue/letter_pairs.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "door/catalogue/letter_pairs.hpp"
#include "door/catalogue/line_starts.hpp"  // kFold

#include "door/catalogue/vector_bytes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace tardex {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using namespace vector_bytes;

// The LF counts of each byte place, summed: `sums` holds the counts already summed up, eight at a
// time, and `counts` those of the turns since, one to each byte.
template <class D>
std::size_t Total(D, hn::Vec<hn::Repartition<std::uint64_t, D>> sums, hn::Vec<D> counts) {
  const hn::Repartition<std::uint64_t, D> words;
  return static_cast<std::size_t>(hn::GetLane(hn::SumOfLanes(words, hn::Add(sums, hn::SumsOf8(counts)))));
}

// Two vectors a turn. A byte count of line ends can take 127 turns of two before it is summed into
// the wider counts. Returns the first place found, or nullptr with `p` where fewer than a turn's
// bytes (and those up to the pair's second byte) are left.
template <class D>
const char* FindTurns(D d, std::uint8_t a, std::uint8_t b, std::size_t apart, const char*& p, const char* end,
                      std::size_t& lines) {
  const std::size_t lanes = hn::Lanes(d);
  const hn::Repartition<std::uint64_t, D> words;
  const auto lf = Byte(d, '\n'), fold = Byte(d, kFold), first = Byte(d, a), second = Byte(d, b);
  auto sums = hn::Zero(words);
  auto counts = hn::Zero(d);
  int before_sum = 127;
  const char* q = p;
  for (; static_cast<std::size_t>(end - q) >= 2 * lanes + apart; q += 2 * lanes) {
    const auto low = BytesAt(d, q), high = BytesAt(d, q + lanes);
    const auto low_next = BytesAt(d, q + apart), high_next = BytesAt(d, q + apart + lanes);
    const auto low_hits = hn::And(hn::Eq(hn::Or(low, fold), first), hn::Eq(hn::Or(low_next, fold), second));
    const auto high_hits = hn::And(hn::Eq(hn::Or(high, fold), first), hn::Eq(hn::Or(high_next, fold), second));
    const auto low_ends = hn::Eq(low, lf), high_ends = hn::Eq(high, lf);
    if (__builtin_expect(!hn::AllFalse(d, hn::Or(low_hits, high_hits)), 0)) {
      lines += Total(d, sums, counts);
      p = q;
      if (const std::intptr_t at = hn::FindFirstTrue(d, low_hits); at >= 0) {
        lines += hn::CountTrue(d, hn::And(low_ends, hn::FirstN(d, static_cast<std::size_t>(at))));
        return q + at;
      }
      const std::intptr_t at = hn::FindFirstTrue(d, high_hits);
      lines += hn::CountTrue(d, low_ends) +
               hn::CountTrue(d, hn::And(high_ends, hn::FirstN(d, static_cast<std::size_t>(at))));
      return q + lanes + at;
    }
    // A true compare is all ones, -1 to a byte.
    counts = hn::Sub(hn::Sub(counts, hn::VecFromMask(d, low_ends)), hn::VecFromMask(d, high_ends));
    if (--before_sum == 0) {
      sums = hn::Add(sums, hn::SumsOf8(counts));
      counts = hn::Zero(d);
      before_sum = 127;
    }
  }
  lines += Total(d, sums, counts);
  p = q;
  return nullptr;
}

}  // namespace

// The widest vectors take the text in whole turns; what is left, 16 bytes at a time. A processor
// without the byte shuffles has vectors of one byte here, and leaves it all to the caller's pass
// that looks at every byte.
const char* FindPairInTurns(std::uint8_t a, std::uint8_t b, std::size_t apart, const char*& p, const char* end,
                            std::size_t& lines) {
  if (HWY_TARGET == HWY_SCALAR) return nullptr;
  if (const char* found = FindTurns(hn::ScalableTag<std::uint8_t>(), a, b, apart, p, end, lines)) return found;
  return FindTurns(hn::CappedTag<std::uint8_t, 16>(), a, b, apart, p, end, lines);
}

}  // namespace HWY_NAMESPACE
}  // namespace tardex
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace tardex {

HWY_EXPORT(FindPairInTurns);

namespace {

// About how often a byte stands in an area list, letter case ignored: the letters as often as in
// English, then the blanks of the columns and the digits of the sizes and dates, the punctuation
// of names and dates, and least the code page's own letters and the control bytes.
int Frequency(std::uint8_t c) {
  static constexpr int kLetters[26] = {82, 15, 28, 43, 127, 22, 20, 61, 70, 2,  8, 40, 24,
                                       67, 75, 19, 1,  60,  63, 91, 28, 10, 24, 2, 20, 1};
  const std::uint8_t folded = c | kFold;
  if (folded >= 'a' && folded <= 'z') return kLetters[folded - 'a'];
  if (c == ' ') return 300;
  if (c >= '0' && c <= '9') return 40;
  if (c == '.' || c == '-' || c == '|') return 20;
  if (c > ' ' && c < 0x7f) return 5;
  return c >= 0x80 ? 2 : 1;
}

}  // namespace

WordPair RarestPair(const std::vector<std::string>& words) {
  WordPair best;
  long least = -1;
  auto consider = [&](long often, const WordPair& pair) {
    if (least < 0 || often < least) least = often, best = pair;
  };
  // A byte stands in about its frequency in a thousand places, and two at once in about the
  // product of theirs in a million: a byte alone is taken only where a word has no other.
  for (std::size_t w = 0; w < words.size(); ++w) {
    const std::string& word = words[w];
    for (std::size_t i = 0; i < word.size(); ++i) {
      const long first = Frequency(static_cast<std::uint8_t>(word[i]));
      consider(first * 1000, {w, i, 0});
      for (std::size_t j = i + 1; j < word.size(); ++j)
        consider(first * Frequency(static_cast<std::uint8_t>(word[j])), {w, i, j - i});
    }
  }
  return best;
}

PairFinder::PairFinder(const std::vector<std::string>& words, const WordPair& pair)
    : first_(static_cast<std::uint8_t>(words[pair.Word][pair.At]) | kFold),
      second_(static_cast<std::uint8_t>(words[pair.Word][pair.At + pair.Apart]) | kFold),
      apart_(pair.Apart) {}

const char* PairFinder::Find(const char* p, const char* end, std::size_t& lines) const {
  if (const char* found = HWY_DYNAMIC_DISPATCH(FindPairInTurns)(first_, second_, apart_, p, end, lines))
    return found;
  // The last bytes, and every byte elsewhere, one by one.
  for (; p < end; ++p) {
    if ((static_cast<std::uint8_t>(p[0]) | kFold) == first_ && static_cast<std::size_t>(end - p) > apart_ &&
        (static_cast<std::uint8_t>(p[apart_]) | kFold) == second_)
      return p;
    if (*p == '\n') ++lines;
  }
  return nullptr;
}

}  // namespace tardex

#endif  // HWY_ONCE
