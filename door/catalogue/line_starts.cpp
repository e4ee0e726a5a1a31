#include "door/catalogue/line_starts.hpp"

#include <cstring>
#include <initializer_list>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tardex {

namespace {

using Firsts = LineStartFinder::Firsts;

unsigned Pair(char first, char second) {
  return static_cast<unsigned>(static_cast<unsigned char>(first)) << 8 | static_cast<unsigned char>(second);
}

// `to` is the last byte that may be read.
bool Hit(const Firsts& f, const char* p, const char* to) {
  if (*p == kEndOfFileMark) return true;
  if (*p != '\n' || !f.wanted[static_cast<unsigned char>(p[1])]) return false;
  if (!f.by_pairs || p + 2 > to) return true;
  const unsigned pair = Pair(p[1], p[2]);
  return (f.pairs[pair >> 6] >> (pair & 63)) & 1;
}

const char* FindOneByOne(const Firsts& f, const char* p, const char* to) {
  for (; p < to; ++p)
    if (Hit(f, p, to)) return p;
  return nullptr;
}

#if defined(__x86_64__)

// One bit for each of 64 bytes: the first 32 from `low`, the others from `high`.
__attribute__((target("avx2"))) std::uint64_t Bits(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// For each of 32 bytes, whether it is the mark, or a LF followed by a byte that folds onto a first.
template <bool kByLowBits>
struct WideCompares {
  __attribute__((target("avx2"))) explicit WideCompares(const Firsts& f)
      : lf(_mm256_set1_epi8('\n')),
        mark(_mm256_set1_epi8(kEndOfFileMark)),
        fold(_mm256_set1_epi8(static_cast<char>(kFold))),
        table(_mm256_broadcastsi128_si256(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(f.by_low_bits.data())))) {
    for (int i = 0; i < 4; ++i) values[i] = _mm256_set1_epi8(static_cast<char>(f.folded[i]));
  }

  __attribute__((target("avx2"))) __m256i Hits(const char* at) const {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i next = _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)), fold);
    __m256i first;
    if constexpr (kByLowBits) {
      // A byte with the 0x20 bit set is never 0, the table's empty places.
      first = _mm256_cmpeq_epi8(next, _mm256_shuffle_epi8(table, next));
    } else {
      first = _mm256_or_si256(
          _mm256_or_si256(_mm256_cmpeq_epi8(next, values[0]), _mm256_cmpeq_epi8(next, values[1])),
          _mm256_or_si256(_mm256_cmpeq_epi8(next, values[2]), _mm256_cmpeq_epi8(next, values[3])));
    }
    // At a LF the first byte's test, elsewhere the mark's.
    return _mm256_blendv_epi8(_mm256_cmpeq_epi8(here, mark), first, _mm256_cmpeq_epi8(here, lf));
  }

  __m256i lf, mark, fold, table;
  __m256i values[4];
};

// The first real hit among the bytes at `p`, whose compares set the bits of `masks` (64 bytes to
// each); kept out of the stride, so that the turns without a hit keep everything in registers.
__attribute__((noinline)) const char* HitInTurn(const Firsts& f, const char* p,
                                                std::initializer_list<std::uint64_t> masks, const char* to) {
  for (const std::uint64_t bits : masks) {
    for (std::uint64_t left = bits; left; left &= left - 1)
      if (const char* at = p + __builtin_ctzll(left); Hit(f, at, to)) return at;
    p += 64;
  }
  return nullptr;
}

// 128 bytes a turn; a turn's bits are looked at only when one is set, which for the lines of no
// interest is seldom. Returns the first real hit, or nullptr with `from` where fewer than 128
// bytes (and the one after them) are left.
template <bool kByLowBits>
__attribute__((target("avx2"))) const char* FindWide(const Firsts& f, const char*& from, const char* to) {
  const WideCompares<kByLowBits> compares(f);
  // A copy of the position the compiler can keep in a register: the bytes read could otherwise
  // be the position itself.
  const char* p = from;
  for (auto turns = (to - p) / 128; turns > 0; --turns, p += 128) {
    const __m256i a = compares.Hits(p), b = compares.Hits(p + 32);
    const __m256i c = compares.Hits(p + 64), d = compares.Hits(p + 96);
    const __m256i any = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    if (__builtin_expect(_mm256_testz_si256(any, any), 1)) continue;
    if (const char* at = HitInTurn(f, p, {Bits(a, b), Bits(c, d)}, to)) return at;
  }
  from = p;
  return nullptr;
}

// The same with 64-byte compares, whose results are bit masks already: a LF's mask picks the
// bytes whose next byte is compared at all.
template <bool kByLowBits>
struct WidestCompares {
  __attribute__((target("avx512bw"))) explicit WidestCompares(const Firsts& f)
      : lf(_mm512_set1_epi8('\n')),
        mark(_mm512_set1_epi8(kEndOfFileMark)),
        fold(_mm512_set1_epi8(static_cast<char>(kFold))),
        table(_mm512_loadu_si512(f.by_low_bits_4.data())) {
    for (int i = 0; i < 4; ++i) values[i] = _mm512_set1_epi8(static_cast<char>(f.folded[i]));
  }

  // The LFs among the 64 bytes at `at` (held in `here`) that a first follows. The marks are
  // looked for apart, a whole turn at once: they are rare.
  __attribute__((target("avx512bw"))) std::uint64_t Hits(const char* at, __m512i here) const {
    const __m512i next = _mm512_or_si512(_mm512_loadu_si512(at + 1), fold);
    const __mmask64 at_lf = _mm512_cmpeq_epi8_mask(here, lf);
    if constexpr (kByLowBits) {
      return _mm512_mask_cmpeq_epi8_mask(at_lf, next, _mm512_shuffle_epi8(table, next));
    } else {
      return _mm512_mask_cmpeq_epi8_mask(at_lf, next, values[0]) |
             _mm512_mask_cmpeq_epi8_mask(at_lf, next, values[1]) |
             _mm512_mask_cmpeq_epi8_mask(at_lf, next, values[2]) |
             _mm512_mask_cmpeq_epi8_mask(at_lf, next, values[3]);
    }
  }

  // Whether any of the four: a byte is the mark where its difference from the mark is 0, and
  // the least of the differences of four vectors is 0 where any of them is.
  __attribute__((target("avx512bw"))) bool AnyMark(__m512i a, __m512i b, __m512i c, __m512i d) const {
    const __m512i least =
        _mm512_min_epu8(_mm512_min_epu8(_mm512_xor_si512(a, mark), _mm512_xor_si512(b, mark)),
                        _mm512_min_epu8(_mm512_xor_si512(c, mark), _mm512_xor_si512(d, mark)));
    return _mm512_testn_epi8_mask(least, least) != 0;
  }

  __attribute__((target("avx512bw"))) std::uint64_t Marks(__m512i here) const {
    return _mm512_cmpeq_epi8_mask(here, mark);
  }

  __m512i lf, mark, fold, table;
  __m512i values[4];
};

// The hits at `at` whose line's second byte (two on from the LF) may follow a first. Asked only
// of the few turns with a hit, so that most lines that a first letter let through go here, in the
// vector registers, without being looked at one by one.
__attribute__((target("avx512bw"))) std::uint64_t SecondsOf(const Firsts& f, const char* at,
                                                            std::uint64_t hits) {
  const __m512i second = _mm512_loadu_si512(at + 2);
  const __m512i folded = _mm512_or_si512(second, _mm512_set1_epi8(static_cast<char>(kFold)));
  __mmask64 may = _mm512_cmple_epu8_mask(second, _mm512_set1_epi8(' '));
  for (const std::uint8_t s : f.seconds)
    may |= _mm512_cmpeq_epi8_mask(folded, _mm512_set1_epi8(static_cast<char>(s)));
  return hits & may;
}

// 256 bytes a turn, as FindWide. With the second bytes to go by, a turn reads two bytes beyond its
// end (the second byte of a line that begins at its last byte), so the last whole turn is left to
// the narrow compares.
template <bool kByLowBits>
__attribute__((target("avx512bw"))) const char* FindWidest(const Firsts& f, const char*& from,
                                                           const char* to) {
  const WidestCompares<kByLowBits> compares(f);
  const char* p = from;
  for (auto turns = (to - p - 1) / 256; turns > 0; --turns, p += 256) {
    const __m512i w = _mm512_loadu_si512(p), x = _mm512_loadu_si512(p + 64);
    const __m512i y = _mm512_loadu_si512(p + 128), z = _mm512_loadu_si512(p + 192);
    std::uint64_t a = compares.Hits(p, w), b = compares.Hits(p + 64, x);
    std::uint64_t c = compares.Hits(p + 128, y), d = compares.Hits(p + 192, z);
    const bool marked = compares.AnyMark(w, x, y, z);
    if (__builtin_expect((a | b | c | d) == 0 && !marked, 1)) continue;
    if (f.by_seconds) {
      a = SecondsOf(f, p, a), b = SecondsOf(f, p + 64, b);
      c = SecondsOf(f, p + 128, c), d = SecondsOf(f, p + 192, d);
    }
    if (marked) {
      a |= compares.Marks(w), b |= compares.Marks(x);
      c |= compares.Marks(y), d |= compares.Marks(z);
    }
    if ((a | b | c | d) == 0) continue;
    if (const char* at = HitInTurn(f, p, {a, b, c, d}, to)) return at;
  }
  from = p;
  return nullptr;
}

// The same 16 bytes a turn, for processors without the wider compares.
const char* FindNarrow(const Firsts& f, const char*& from, const char* to) {
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i mark = _mm_set1_epi8(kEndOfFileMark);
  const __m128i fold = _mm_set1_epi8(static_cast<char>(kFold));
  __m128i values[4];
  for (int i = 0; i < 4; ++i) values[i] = _mm_set1_epi8(static_cast<char>(f.folded[i]));
  const char* p = from;
  for (auto turns = (to - p) / 16; turns > 0; --turns, p += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i next = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), fold);
    const __m128i first =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(next, values[0]), _mm_cmpeq_epi8(next, values[1])),
                     _mm_or_si128(_mm_cmpeq_epi8(next, values[2]), _mm_cmpeq_epi8(next, values[3])));
    unsigned bits = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_and_si128(_mm_cmpeq_epi8(here, lf), first), _mm_cmpeq_epi8(here, mark))));
    for (; bits; bits &= bits - 1)
      if (const char* at = p + __builtin_ctz(bits); Hit(f, at, to)) return at;
  }
  from = p;
  return nullptr;
}

#endif

// The second bytes the check lets through after any first, for the 64-byte compares' second look.
void FindSeconds(Firsts& f) {
  int count = 0;
  for (int first = 0; first < 256; ++first) {
    if (!f.wanted[first]) continue;
    for (int second = ' ' + 1; second < 256; ++second) {
      const unsigned pair = static_cast<unsigned>(first) << 8 | static_cast<unsigned>(second);
      if (!((f.pairs[pair >> 6] >> (pair & 63)) & 1)) continue;
      const std::uint8_t folded = static_cast<std::uint8_t>(second) | kFold;
      bool known = false;
      for (int i = 0; i < count; ++i) known = known || f.seconds[i] == folded;
      if (known) continue;
      if (count == static_cast<int>(f.seconds.size())) return;  // too many to go by
      f.seconds[count++] = folded;
    }
  }
  if (count == 0) f.seconds[count++] = ' ';  // only bytes up to the blank
  for (int i = count; i < static_cast<int>(f.seconds.size()); ++i) f.seconds[i] = f.seconds[0];
  f.by_seconds = true;
}

}  // namespace

bool LineStartFinder::Available(Compares compares) {
#if defined(__x86_64__)
  static const bool bytes32 = __builtin_cpu_supports("avx2");
  static const bool bytes64 = __builtin_cpu_supports("avx512bw");
  return compares == Compares::Bytes16 || (compares == Compares::Bytes32 && bytes32) ||
         (compares == Compares::Bytes64 && bytes64);
#else
  return false;
#endif
}

LineStartFinder::Compares LineStartFinder::WidestAvailable() {
  for (const Compares compares : {Compares::Bytes64, Compares::Bytes32})
    if (Available(compares)) return compares;
  return Compares::Bytes16;
}

LineStartFinder::LineStartFinder(std::string_view firsts, const LineStartCheck* check, Compares compares)
    : compares_(Available(compares) ? compares : Compares::Bytes16) {
  Firsts& f = firsts_;
  int count = 0;
  bool too_many = false;
  for (const char c : firsts) {
    f.wanted[static_cast<unsigned char>(c)] = true;
    const std::uint8_t folded = static_cast<std::uint8_t>(c) | kFold;
    bool known = false;
    for (int i = 0; i < count; ++i) known = known || f.folded[i] == folded;
    if (known) continue;
    // More firsts than the vector compares take are looked at one by one, every one of them.
    if (count == static_cast<int>(f.folded.size())) {
      too_many = true;
      continue;
    }
    f.folded[count++] = folded;
  }
  if (check) {
    f.by_pairs = true;
    for (int first = 0; first < 256; ++first) {
      if (!f.wanted[first]) continue;
      for (int second = 0; second < 256; ++second) {
        const char start[2] = {static_cast<char>(first), static_cast<char>(second)};
        const unsigned pair = Pair(start[0], start[1]);
        if (check->MayBeWanted(std::string_view(start, 2)))
          f.pairs[pair >> 6] |= std::uint64_t{1} << (pair & 63);
      }
    }
    FindSeconds(f);
  }
  if (count == 0) return;  // only the mark
  if (too_many) {
    way_ = Way::OneByOne;
    return;
  }
  for (int i = count; i < static_cast<int>(f.folded.size()); ++i) f.folded[i] = f.folded[0];
  way_ = Way::LowBits;
  for (int i = 0; i < count; ++i) {
    const std::uint8_t folded = f.folded[i];
    if (folded >= 0x80 || f.by_low_bits[folded & 15] != 0) way_ = Way::Compare;
    f.by_low_bits[folded & 15] = folded;
  }
  for (std::size_t i = 0; i < f.by_low_bits_4.size(); ++i) f.by_low_bits_4[i] = f.by_low_bits[i % 16];
}

const char* LineStartFinder::Find(const char* from, const char* to) const {
  if (from >= to) return nullptr;
  if (way_ == Way::MarkOnly)
    return static_cast<const char*>(std::memchr(from, kEndOfFileMark, static_cast<std::size_t>(to - from)));
  const char* p = from;
#if defined(__x86_64__)
  if (way_ != Way::OneByOne) {
    // The widest compares take the block in whole turns; what is left goes 16 bytes at a time.
    const bool low_bits = way_ == Way::LowBits;
    const char* found = nullptr;
    if (compares_ == Compares::Bytes64)
      found = low_bits ? FindWidest<true>(firsts_, p, to) : FindWidest<false>(firsts_, p, to);
    else if (compares_ == Compares::Bytes32)
      found = low_bits ? FindWide<true>(firsts_, p, to) : FindWide<false>(firsts_, p, to);
    if (!found) found = FindNarrow(firsts_, p, to);
    if (found) return found;
  }
#endif
  return FindOneByOne(firsts_, p, to);
}

}  // namespace tardex
