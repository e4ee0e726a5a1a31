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
#include <bit>
#include <cstring>
#include <initializer_list>
#include <type_traits>

namespace tardex {

namespace {

bool MayHoldOneByOne(const LineNeeds& needs, const char* line, std::size_t size) {
  if (needs.ExtensionFirst) {
    if (size <= kExtensionColumn) return false;
    const std::uint8_t c = static_cast<std::uint8_t>(line[kExtensionColumn]);
    if (c != ' ' && (c | kFold) != needs.ExtensionFirst) return false;
  }
  const std::size_t look = std::min(size, kNeedColumns);
  for (int i = 0; i < needs.Count; ++i) {
    bool held = false;
    for (std::size_t j = 0; j < look && !held; ++j)
      held = (static_cast<std::uint8_t>(line[j]) | kFold) == needs.Folded[i];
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

#include "door/catalogue/vector_bytes-inl.h"

HWY_BEFORE_NAMESPACE();
namespace tardex {
namespace HWY_NAMESPACE {
namespace {

namespace hn = hwy::HWY_NAMESPACE;
using namespace vector_bytes;

// A LF's next line has its column 10 ten bytes on.
constexpr std::size_t kAhead = kExtensionColumn + 1;

// Whether a line holds the bytes needed among its first twelve: one compare of its first
// sixteen, where they can be read (its column 10 was looked at before, where it tells).
struct NeedCompares {
  using D = Narrow;

  explicit NeedCompares(const LineNeeds& needs)
      : needs(needs),
        fold(Byte(D(), kFold)),
        columns(hn::FirstN(D(), kNeedColumns)),
        folded{Byte(D(), needs.Folded[0]), Byte(D(), needs.Folded[1])} {}

  bool Held(const char* line, const char* to) const {
    if (needs.Count == 0) return true;
    if (to - line < 16) return MayHoldOneByOne(needs, line, static_cast<std::size_t>(to - line));
    const D d;
    const auto bytes = hn::Or(BytesAt(d, line), fold);
    for (int i = 0; i < needs.Count; ++i)
      if (hn::AllFalse(d, hn::And(hn::Eq(bytes, folded[i]), columns))) return false;
    return true;
  }

  const LineNeeds& needs;
  hn::Vec<D> fold;
  hn::Mask<D> columns;
  hn::Vec<D> folded[2];
};

// The first line of interest after the LFs whose compares set the bits of `masks` (`lanes` bytes
// to each, from `p`); kept out of the stride, so that the turns without a hit keep everything in
// registers.
__attribute__((noinline)) const char* HitInTurn(const LineNeeds& needs, const char* p, std::size_t lanes,
                                                std::initializer_list<std::uint64_t> masks, const char* to) {
  const NeedCompares held(needs);
  for (const std::uint64_t bits : masks) {
    for (std::uint64_t left = bits; left; left &= left - 1)
      if (const char* line = p + __builtin_ctzll(left) + 1; held.Held(line, to)) return line;
    p += lanes;
  }
  return nullptr;
}

// For each byte of a vector, whether it is a LF whose next line may be of interest by its
// column 10.
template <class D>
struct Compares {
  Compares(D d, const LineNeeds& needs)
      : lf(Byte(d, '\n')), fold(Byte(d, kFold)), first(Byte(d, needs.ExtensionFirst)), blank(Byte(d, ' ')) {}

  hn::Mask<D> Hits(D d, const char* at) const {
    const auto ends = hn::Eq(BytesAt(d, at), lf);
    const auto column = hn::Or(BytesAt(d, at + kAhead), fold);
    return hn::And(ends, hn::Or(hn::Eq(column, first), hn::Eq(column, blank)));
  }

  hn::Vec<D> lf, fold, first, blank;
};

// Four vectors a turn, whose bits are looked at only when one is set. Returns the first line of
// interest, or nullptr with `from` where too few bytes are left for a turn.
const char* FindWide(const LineNeeds& needs, const char*& from, const char* to) {
  const Wide d;
  const Compares<Wide> compares(d, needs);
  const std::size_t lanes = hn::Lanes(d);
  // A copy of the position the compiler can keep in a register.
  const char* p = from;
  for (; static_cast<std::size_t>(to - p) >= 4 * lanes + kAhead; p += 4 * lanes) {
    const auto a = compares.Hits(d, p), b = compares.Hits(d, p + lanes);
    const auto c = compares.Hits(d, p + 2 * lanes), e = compares.Hits(d, p + 3 * lanes);
    if (__builtin_expect(hn::AllFalse(d, hn::Or(hn::Or(a, b), hn::Or(c, e))), 1)) continue;
    if (const char* line =
            HitInTurn(needs, p, lanes, {BitsOf(d, a), BitsOf(d, b), BitsOf(d, c), BitsOf(d, e)}, to))
      return line;
  }
  from = p;
  return nullptr;
}

// The same 16 bytes a turn, for what the wide turns leave.
const char* FindNarrow(const LineNeeds& needs, const char*& from, const char* to) {
  const Narrow d;
  const Compares<Narrow> compares(d, needs);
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

const char* FindByColumn(const LineNeeds& needs, const char* from, const char* to) {
  const char* p = from;
  if (const char* found = FindWide(needs, p, to)) return found;
  if (const char* found = FindNarrow(needs, p, to)) return found;
  return FindOneByOne(needs, p, to);
}

// Without a column to go by, every line is looked at: line end by line end, its bytes in one
// compare.
const char* FindByNeeds(const LineNeeds& needs, const char* p, const char* to) {
  const NeedCompares held(needs);
  while (p < to) {
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(to - p)));
    if (!lf || lf + 1 >= to) return nullptr;
    if (held.Held(lf + 1, to)) return lf + 1;
    p = lf + 1;
  }
  return nullptr;
}

}  // namespace

// By column 10 the wide compares take the block in whole turns; what is left goes 16 bytes at a
// time, and the last bytes line by line.
const char* FindWildcardLine(const LineNeeds& needs, const char* from, const char* to) {
  // A processor without the byte shuffles has vectors of one byte here: that is the pass that
  // looks at every line.
  if (HWY_TARGET == HWY_SCALAR) return FindOneByOne(needs, from, to);
  return needs.ExtensionFirst ? FindByColumn(needs, from, to) : FindByNeeds(needs, from, to);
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
