// The scan is written once for every processor: Highway compiles the part between
// HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE again for each instruction set (this file includes
// itself through foreach_target.h), and the widest one the processor has is called at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "door/catalogue/line_starts.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "door/catalogue/line_starts.hpp"

#ifndef TARDEX_LINE_STARTS_SHARED
#define TARDEX_LINE_STARTS_SHARED

#include <algorithm>
#include <bit>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace tardex {

namespace {

using Firsts = LineStartFinder::Firsts;

unsigned Pair(char first, char second) {
  return static_cast<unsigned>(static_cast<unsigned char>(first)) << 8 | static_cast<unsigned char>(second);
}

// `to` is the last byte that may be read.
bool Hit(const Firsts& f, const char* p, const char* to) {
  if (*p == kEndOfFileMark) return true;
  if (*p != '\n' || !f.Wanted[static_cast<unsigned char>(p[1])]) return false;
  if (!f.ByPairs || p + 2 > to) return true;
  const unsigned pair = Pair(p[1], p[2]);
  return (f.Pairs[pair >> 6] >> (pair & 63)) & 1;
}

const char* FindOneByOne(const Firsts& f, const char* p, const char* to) {
  for (; p < to; ++p)
    if (Hit(f, p, to)) return p;
  return nullptr;
}

// The first real hit among the bytes at `p`, whose compares set the bits of `masks` (`lanes`
// bytes to each); kept out of the stride, so that the turns without a hit keep everything in
// registers.
__attribute__((noinline)) const char* HitInTurn(const Firsts& f, const char* p, std::size_t lanes,
                                                std::initializer_list<std::uint64_t> masks, const char* to) {
  for (const std::uint64_t bits : masks) {
    for (std::uint64_t left = bits; left; left &= left - 1)
      if (const char* at = p + __builtin_ctzll(left); Hit(f, at, to)) return at;
    p += lanes;
  }
  return nullptr;
}

}  // namespace

}  // namespace tardex

#endif  // TARDEX_LINE_STARTS_SHARED

#include "door/catalogue/vector_bytes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace tardex {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using namespace vector_bytes;

constexpr bool kShuffleReadsLowBits = HWY_ARCH_X86 && HWY_TARGET != HWY_EMU128 && HWY_TARGET != HWY_SCALAR;

// For each byte of a vector, whether it is a LF followed by a byte that folds onto a first, or
// the mark. Differences are taken in place of compares: a byte is 0 where one of its differences
// is, and the least of four vectors is 0 where one of them is, so that one compare tells a whole
// turn of them.
template <class D, int kValues>
struct Compares {
  using V = hn::Vec<D>;
  using M = hn::Mask<D>;

  Compares(D d, const Firsts& f)
      : lf(Byte(d, '\n')),
        mark(Byte(d, kEndOfFileMark)),
        fold(Byte(d, kFold)),
        index_bits(Byte(d, 0x8f)),
        table(hn::LoadDup128(d, f.ByLowBits.data())),
        blank(Byte(d, ' ')),
        values{Byte(d, f.Folded[0]), Byte(d, f.Folded[1]), Byte(d, f.Folded[2]), Byte(d, f.Folded[3])},
        seconds{Byte(d, f.Seconds[0]), Byte(d, f.Seconds[1]), Byte(d, f.Seconds[2]), Byte(d, f.Seconds[3])} {}

  // 0 for each byte at `at` that is the mark or a line's start of interest.
  V Misses(D d, const char* at) const {
    const V here = BytesAt(d, at);
    const V after = BytesAt(d, at + 1);
    const V next = hn::Or(after, fold);
    V first;
    if constexpr (kValues == 0) {
      // A byte with the 0x20 bit set is never 0, the table's empty places; a byte from 0x80 up
      // looks up 0. The x86 byte shuffle reads only an index's low four bits and its top one, so
      // there the byte is its own index; elsewhere the bits between are cleared first.
      if constexpr (kShuffleReadsLowBits)
        first = hn::Xor(next, hn::TableLookupBytesOr0(table, next));
      else
        first = hn::Xor(next, hn::TableLookupBytesOr0(table, hn::And(after, index_bits)));
    } else if constexpr (kValues == 2) {
      first = hn::Min(hn::Xor(next, values[0]), hn::Xor(next, values[1]));
    } else {
      first = hn::Min(hn::Min(hn::Xor(next, values[0]), hn::Xor(next, values[1])),
                      hn::Min(hn::Xor(next, values[2]), hn::Xor(next, values[3])));
    }
    return hn::Min(hn::Or(hn::Xor(here, lf), first), hn::Xor(here, mark));
  }

  M Hits(D d, const char* at) const { return hn::Eq(Misses(d, at), hn::Zero(d)); }

  M Marks(V here) const { return hn::Eq(here, mark); }

  // The hits at `at` whose line's second byte (two on from the LF) may follow a first, and the
  // marks. Asked only of the few turns with a hit, so that most lines that a first letter let
  // through go here, in the vector registers, without being looked at one by one. The bytes are
  // read again: kept from the turn, they would take registers the turn needs.
  M Seconds(D d, const char* at, M hits) const {
    const V second = BytesAt(d, at + 2);
    const V folded = hn::Or(second, fold);
    const M up_to_blank = hn::Eq(hn::Min(second, blank), second);
    const M named = hn::Or(hn::Or(hn::Eq(folded, seconds[0]), hn::Eq(folded, seconds[1])),
                           hn::Or(hn::Eq(folded, seconds[2]), hn::Eq(folded, seconds[3])));
    return hn::And(hits, hn::Or(hn::Or(up_to_blank, named), Marks(BytesAt(d, at))));
  }

  V lf, mark, fold, index_bits, table, blank;
  V values[4];
  V seconds[4];
};

// Four vectors a turn; a turn's bits are looked at only when one is set, which for the lines of
// no interest is seldom. With the second bytes to go by, a turn reads two bytes beyond its end
// (the second byte of a line that begins at its last byte), so the last whole turn is left to the
// narrow compares. Returns the first real hit, or nullptr with `from` where too few bytes are
// left for a turn.
template <int kValues>
const char* FindWide(const Firsts& f, const char*& from, const char* to) {
  const Wide d;
  const Compares<Wide, kValues> compares(d, f);
  const std::size_t lanes = hn::Lanes(d);
  // A copy of the position the compiler can keep in a register: the bytes read could otherwise
  // be the position itself.
  const char* p = from;
  for (auto turns = (to - p - 1) / static_cast<std::ptrdiff_t>(4 * lanes); turns > 0; --turns, p += 4 * lanes) {
    const auto a = compares.Misses(d, p), b = compares.Misses(d, p + lanes);
    const auto c = compares.Misses(d, p + 2 * lanes), e = compares.Misses(d, p + 3 * lanes);
    const auto zero = hn::Zero(d);
    if (__builtin_expect(hn::AllFalse(d, hn::Eq(hn::Min(hn::Min(a, b), hn::Min(c, e)), zero)), 1)) continue;
    auto hits_a = hn::Eq(a, zero), hits_b = hn::Eq(b, zero), hits_c = hn::Eq(c, zero), hits_e = hn::Eq(e, zero);
    if (f.BySeconds) {
      hits_a = compares.Seconds(d, p, hits_a), hits_b = compares.Seconds(d, p + lanes, hits_b);
      hits_c = compares.Seconds(d, p + 2 * lanes, hits_c), hits_e = compares.Seconds(d, p + 3 * lanes, hits_e);
      if (hn::AllFalse(d, hn::Or(hn::Or(hits_a, hits_b), hn::Or(hits_c, hits_e)))) continue;
    }
    if (const char* at = HitInTurn(f, p, lanes,
                                   {BitsOf(d, hits_a), BitsOf(d, hits_b), BitsOf(d, hits_c), BitsOf(d, hits_e)}, to))
      return at;
  }
  from = p;
  return nullptr;
}

// The same 16 bytes a turn, for what the wide turns leave.
const char* FindNarrow(const Firsts& f, const char*& from, const char* to) {
  const Narrow d;
  const Compares<Narrow, 4> compares(d, f);
  const std::size_t lanes = hn::Lanes(d);
  const char* p = from;
  for (auto turns = (to - p) / static_cast<std::ptrdiff_t>(lanes); turns > 0; --turns, p += lanes) {
    const auto hits = compares.Hits(d, p);
    if (hn::AllFalse(d, hits)) continue;
    if (const char* at = HitInTurn(f, p, lanes, {BitsOf(d, hits)}, to)) return at;
  }
  from = p;
  return nullptr;
}

}  // namespace

// The wide compares take the block in whole turns; what is left goes 16 bytes at a time, and the
// last bytes one by one.
const char* FindLineStart(const Firsts& f, int values, const char* from, const char* to) {
  // A processor without the byte shuffles has vectors of one byte here: that is the pass that
  // looks at every byte.
  if (HWY_TARGET == HWY_SCALAR) return FindOneByOne(f, from, to);
  const char* p = from;
  const char* found = values == 0   ? FindWide<0>(f, p, to)
                      : values == 2 ? FindWide<2>(f, p, to)
                                    : FindWide<4>(f, p, to);
  if (found) return found;
  if (const char* found = FindNarrow(f, p, to)) return found;
  return FindOneByOne(f, p, to);
}

}  // namespace HWY_NAMESPACE
}  // namespace tardex
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace tardex {

HWY_EXPORT(FindLineStart);

namespace {

// The second bytes the check lets through after any first, for the compares' second look.
void FindSeconds(Firsts& f) {
  int count = 0;
  for (int first = 0; first < 256; ++first) {
    if (!f.Wanted[first]) continue;
    // The set bits of the first's four words, from the byte after the blank up.
    for (int second = ' ' + 1; second < 256;) {
      const std::uint64_t left = f.Pairs[first * 4 + (second >> 6)] >> (second & 63);
      if (left == 0) {
        second = (second | 63) + 1;
        continue;
      }
      second += std::countr_zero(left);
      const std::uint8_t folded = static_cast<std::uint8_t>(second++) | kFold;
      bool known = false;
      for (int i = 0; i < count; ++i) known = known || f.Seconds[i] == folded;
      if (known) continue;
      if (count == static_cast<int>(f.Seconds.size())) return;  // too many to go by
      f.Seconds[count++] = folded;
    }
  }
  if (count == 0) f.Seconds[count++] = ' ';  // only bytes up to the blank
  for (int i = count; i < static_cast<int>(f.Seconds.size()); ++i) f.Seconds[i] = f.Seconds[0];
  f.BySeconds = true;
}

}  // namespace

LineStartCheck::Seconds LineStartCheck::SecondsAfter(char first) const {
  Seconds seconds{};
  for (int second = 0; second < 256; ++second) {
    const char start[2] = {first, static_cast<char>(second)};
    if (MayBeWanted(std::string_view(start, 2))) Add(seconds, start[1]);
  }
  return seconds;
}

LineStartFinder::LineStartFinder(std::string_view firsts, const LineStartCheck* check) {
  Firsts& f = firsts_;
  int count = 0;
  bool too_many = false;
  for (const char c : firsts) {
    f.Wanted[static_cast<unsigned char>(c)] = true;
    const std::uint8_t folded = static_cast<std::uint8_t>(c) | kFold;
    bool known = false;
    for (int i = 0; i < count; ++i) known = known || f.Folded[i] == folded;
    if (known) continue;
    // More firsts than the vector compares take are looked at one by one, every one of them.
    if (count == static_cast<int>(f.Folded.size())) {
      too_many = true;
      continue;
    }
    f.Folded[count++] = folded;
  }
  if (check) {
    f.ByPairs = true;
    // A first's 256 pairs are its four words of the table, in the order of the second bytes.
    for (int first = 0; first < 256; ++first) {
      if (!f.Wanted[first]) continue;
      const LineStartCheck::Seconds seconds = check->SecondsAfter(static_cast<char>(first));
      std::copy(seconds.begin(), seconds.end(), f.Pairs.begin() + first * 4);
    }
    FindSeconds(f);
  }
  if (count == 0) return;  // only the mark
  if (too_many) {
    way_ = Way::OneByOne;
    return;
  }
  for (int i = count; i < static_cast<int>(f.Folded.size()); ++i) f.Folded[i] = f.Folded[0];
  way_ = Way::LowBits;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t folded = f.Folded[i];
    if (folded >= 0x80 || f.ByLowBits[folded & 15] != 0) way_ = count <= 2 ? Way::TwoFirsts : Way::FourFirsts;
    f.ByLowBits[folded & 15] = folded;
  }
}

const char* LineStartFinder::Find(const char* from, const char* to) const {
  if (from >= to) return nullptr;
  if (way_ == Way::MarkOnly)
    return static_cast<const char*>(std::memchr(from, kEndOfFileMark, static_cast<std::size_t>(to - from)));
  if (way_ == Way::OneByOne) return FindOneByOne(firsts_, from, to);
  const int values = way_ == Way::LowBits ? 0 : way_ == Way::TwoFirsts ? 2 : 4;
  return HWY_DYNAMIC_DISPATCH(FindLineStart)(firsts_, values, from, to);
}

}  // namespace tardex

#endif  // HWY_ONCE
