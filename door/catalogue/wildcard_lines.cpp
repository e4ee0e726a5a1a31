// Written once for every processor, as the line starts are: Highway compiles the part between
// HWY_BEFORE_NAMESPACE and HWY_AFTER_NAMESPACE for each instruction set (this file includes itself
// through foreach_target.h), and the widest one the processor has is called at run time.
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "door/catalogue/wildcard_lines.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include "door/catalogue/line_starts.hpp"  // kFold
#include "door/catalogue/wildcard_lines.hpp"

#ifndef TARDEX_WILDCARD_LINES_SHARED
#define TARDEX_WILDCARD_LINES_SHARED

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace tardex {

namespace {

bool MayHoldOneByOne(const LineNeeds& needs, const char* line, std::size_t size) {
  if (needs.extension_first) {
    if (size <= kExtensionColumn) return false;
    const std::uint8_t c = static_cast<std::uint8_t>(line[kExtensionColumn]);
    if (c != ' ' && (c | kFold) != needs.extension_first) return false;
  }
  const std::size_t look = std::min(size, kNeedColumns);
  for (int i = 0; i < needs.count; ++i) {
    bool held = false;
    for (std::size_t j = 0; j < look && !held; ++j)
      held = (static_cast<std::uint8_t>(line[j]) | kFold) == needs.folded[i];
    if (!held) return false;
  }
  return true;
}

// Line end by line end, for the last bytes of a block and where no vector compares are.
const char* FindOneByOne(const LineNeeds& needs, const char* p, const char* to) {
  while (p < to) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(to - p)));
    if (!lf || lf + 1 >= to) return nullptr;
    if (MayHoldOneByOne(needs, lf + 1, static_cast<std::size_t>(to - lf - 1))) return lf + 1;
    p = lf + 1;
  }
  return nullptr;
}

}  // namespace

}  // namespace tardex

#endif  // TARDEX_WILDCARD_LINES_SHARED

HWY_BEFORE_NAMESPACE();
namespace tardex {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;

// At most 64 bytes to a vector, so that one compare's bits fit one word.
using Wide = hn::CappedTag<std::uint8_t, 64>;
using Narrow = hn::CappedTag<std::uint8_t, 16>;

// A LF's next line has its column 10 ten bytes on.
constexpr std::size_t kAhead = kExtensionColumn + 1;

template <class D>
hn::Vec<D> BytesAt(D d, const char* at) {
  return hn::LoadU(d, reinterpret_cast<const hn::TFromD<D>*>(at));
}

template <class D>
hn::Vec<D> Byte(D d, int c) {
  return hn::Set(d, static_cast<hn::TFromD<D>>(c));
}

// Bit i for byte i of the vector.
template <class D>
std::uint64_t BitsOf(D d, hn::Mask<D> mask) {
  std::uint8_t bytes[8] = {};
  hn::StoreMaskBits(d, mask, bytes);
  std::uint64_t bits = 0;
  for (int i = 7; i >= 0; --i) bits = bits << 8 | bytes[i];
  return bits;
}

// The line at `line`, whose column 10 the compares let through, holds the bytes needed among its
// first twelve: one compare of its first sixteen, where they can be read.
bool HoldsNeeds(const LineNeeds& needs, const char* line, const char* to) {
  if (needs.count == 0) return true;
  if (to - line < 16) return MayHoldOneByOne(needs, line, static_cast<std::size_t>(to - line));
  const Narrow d;
  const auto bytes = hn::Or(BytesAt(d, line), Byte(d, kFold));
  const auto columns = hn::FirstN(d, kNeedColumns);
  for (int i = 0; i < needs.count; ++i)
    if (hn::AllFalse(d, hn::And(hn::Eq(bytes, Byte(d, needs.folded[i])), columns))) return false;
  return true;
}

// The first line of interest after the LFs whose compares set the bits of `masks` (`lanes` bytes
// to each, from `p`); kept out of the stride, so that the turns without a hit keep everything in
// registers.
__attribute__((noinline)) const char* HitInTurn(const LineNeeds& needs, const char* p, std::size_t lanes,
                                                std::initializer_list<std::uint64_t> masks, const char* to) {
  for (const std::uint64_t bits : masks) {
    for (std::uint64_t left = bits; left; left &= left - 1)
      if (const char* line = p + __builtin_ctzll(left) + 1; HoldsNeeds(needs, line, to)) return line;
    p += lanes;
  }
  return nullptr;
}

// For each byte of a vector, whether it is a LF whose next line may be of interest by its
// column 10 (every LF, without a column to go by).
template <class D, bool kByColumn>
struct Compares {
  Compares(D d, const LineNeeds& needs)
      : lf(Byte(d, '\n')), fold(Byte(d, kFold)), first(Byte(d, needs.extension_first)), blank(Byte(d, ' ')) {}

  hn::Mask<D> Hits(D d, const char* at) const {
    const auto ends = hn::Eq(BytesAt(d, at), lf);
    if constexpr (!kByColumn) return ends;
    const auto column = hn::Or(BytesAt(d, at + kAhead), fold);
    return hn::And(ends, hn::Or(hn::Eq(column, first), hn::Eq(column, blank)));
  }

  hn::Vec<D> lf, fold, first, blank;
};

// Four vectors a turn, whose bits are looked at only when one is set. Returns the first line of
// interest, or nullptr with `from` where too few bytes are left for a turn.
template <bool kByColumn>
const char* FindWide(const LineNeeds& needs, const char*& from, const char* to) {
  const Wide d;
  const Compares<Wide, kByColumn> compares(d, needs);
  const std::size_t lanes = hn::Lanes(d);
  // A copy of the position the compiler can keep in a register.
  const char* p = from;
  for (; static_cast<std::size_t>(to - p) >= 4 * lanes + kAhead; p += 4 * lanes) {
    const auto a = compares.Hits(d, p), b = compares.Hits(d, p + lanes);
    const auto c = compares.Hits(d, p + 2 * lanes), e = compares.Hits(d, p + 3 * lanes);
    if (__builtin_expect(hn::AllFalse(d, hn::Or(hn::Or(a, b), hn::Or(c, e))), 1)) continue;
    if (const char* line = HitInTurn(needs, p, lanes, {BitsOf(d, a), BitsOf(d, b), BitsOf(d, c), BitsOf(d, e)}, to))
      return line;
  }
  from = p;
  return nullptr;
}

// The same 16 bytes a turn, for what the wide turns leave.
template <bool kByColumn>
const char* FindNarrow(const LineNeeds& needs, const char*& from, const char* to) {
  const Narrow d;
  const Compares<Narrow, kByColumn> compares(d, needs);
  const std::size_t lanes = hn::Lanes(d);
  const char* p = from;
  for (; static_cast<std::size_t>(to - p) >= lanes + kAhead; p += lanes) {
    const auto hits = compares.Hits(d, p);
    if (hn::AllFalse(d, hits)) continue;
    if (const char* line = HitInTurn(needs, p, lanes, {BitsOf(d, hits)}, to)) return line;
  }
  from = p;
  return nullptr;
}

template <bool kByColumn>
const char* FindInTurns(const LineNeeds& needs, const char* from, const char* to) {
  const char* p = from;
  if (const char* found = FindWide<kByColumn>(needs, p, to)) return found;
  if (const char* found = FindNarrow<kByColumn>(needs, p, to)) return found;
  return FindOneByOne(needs, p, to);
}

}  // namespace

// The wide compares take the block in whole turns; what is left goes 16 bytes at a time, and the
// last bytes line by line.
const char* FindWildcardLine(const LineNeeds& needs, const char* from, const char* to) {
  // A processor without the byte shuffles has vectors of one byte here: that is the pass that
  // looks at every line.
  if (HWY_TARGET == HWY_SCALAR) return FindOneByOne(needs, from, to);
  return needs.extension_first ? FindInTurns<true>(needs, from, to) : FindInTurns<false>(needs, from, to);
}

}  // namespace HWY_NAMESPACE
}  // namespace tardex
HWY_AFTER_NAMESPACE();

#if HWY_ONCE

namespace tardex {

HWY_EXPORT(FindWildcardLine);

const char* WildcardLineFinder::Find(const char* from, const char* to) const {
  if (from >= to) return nullptr;
  return HWY_DYNAMIC_DISPATCH(FindWildcardLine)(needs_, from, to);
}

bool WildcardLineFinder::MayHold(const char* line, std::size_t size) const {
  return MayHoldOneByOne(needs_, line, size);
}

}  // namespace tardex

#endif  // HWY_ONCE
