#include "door/catalogue/letter_pairs.hpp"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace tardex {

namespace {

constexpr std::uint8_t kFold = 0x20;  // a letter and its other case are one value with it set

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
    : first_(static_cast<std::uint8_t>(words[pair.word][pair.at]) | kFold),
      second_(static_cast<std::uint8_t>(words[pair.word][pair.at + pair.apart]) | kFold),
      apart_(pair.apart) {}

namespace {

#if defined(__x86_64__)

// The LF counts of each byte place, summed: `sums` holds the counts already summed up, four at a
// time, and `counts` those of the turns since, one to each byte.
__attribute__((target("avx2,popcnt"))) std::size_t Total(__m256i sums, __m256i counts) {
  const __m256i all = _mm256_add_epi64(sums, _mm256_sad_epu8(counts, _mm256_setzero_si256()));
  const __m128i two = _mm_add_epi64(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
  return static_cast<std::size_t>(_mm_cvtsi128_si64(two) + _mm_extract_epi64(two, 1));
}

__attribute__((target("avx2,popcnt"))) std::uint64_t Bits(__m256i low, __m256i high) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(low)) |
         std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32;
}

// 64 bytes a turn. A byte count of line ends can take 127 turns of two before it is summed into
// the wider counts. Returns the first place found, or nullptr with `p` where fewer than a turn's
// bytes (and those up to the pair's second byte) are left.
__attribute__((target("avx2,popcnt"))) const char* FindWide(std::uint8_t a, std::uint8_t b, std::size_t apart,
                                                            const char*& p, const char* end,
                                                            std::size_t& lines) {
  const __m256i lf = _mm256_set1_epi8('\n'), fold = _mm256_set1_epi8(static_cast<char>(kFold));
  const __m256i first = _mm256_set1_epi8(static_cast<char>(a)),
                second = _mm256_set1_epi8(static_cast<char>(b));
  __m256i sums = _mm256_setzero_si256(), counts = _mm256_setzero_si256();
  int before_sum = 127;
  const char* q = p;
  for (; static_cast<std::size_t>(end - q) >= 64 + apart; q += 64) {
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + 32));
    const __m256i low_next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + apart));
    const __m256i high_next = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(q + apart + 32));
    const __m256i low_hits = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(low, fold), first),
                                              _mm256_cmpeq_epi8(_mm256_or_si256(low_next, fold), second));
    const __m256i high_hits = _mm256_and_si256(_mm256_cmpeq_epi8(_mm256_or_si256(high, fold), first),
                                               _mm256_cmpeq_epi8(_mm256_or_si256(high_next, fold), second));
    const __m256i low_ends = _mm256_cmpeq_epi8(low, lf), high_ends = _mm256_cmpeq_epi8(high, lf);
    const __m256i hits = _mm256_or_si256(low_hits, high_hits);
    if (__builtin_expect(!_mm256_testz_si256(hits, hits), 0)) {
      const int at = __builtin_ctzll(Bits(low_hits, high_hits));
      const std::uint64_t ends_before = Bits(low_ends, high_ends) & ((std::uint64_t{1} << at) - 1);
      lines += Total(sums, counts) + static_cast<std::size_t>(__builtin_popcountll(ends_before));
      p = q;
      return q + at;
    }
    // A compare gives -1 where it holds.
    counts = _mm256_sub_epi8(_mm256_sub_epi8(counts, low_ends), high_ends);
    if (--before_sum == 0) {
      sums = _mm256_add_epi64(sums, _mm256_sad_epu8(counts, _mm256_setzero_si256()));
      counts = _mm256_setzero_si256();
      before_sum = 127;
    }
  }
  lines += Total(sums, counts);
  p = q;
  return nullptr;
}

std::size_t Total(__m128i sums, __m128i counts) {
  const __m128i all = _mm_add_epi64(sums, _mm_sad_epu8(counts, _mm_setzero_si128()));
  return static_cast<std::size_t>(_mm_cvtsi128_si64(all) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(all, all)));
}

// The same 32 bytes a turn, on every x86-64 processor.
const char* FindNarrow(std::uint8_t a, std::uint8_t b, std::size_t apart, const char*& p, const char* end,
                       std::size_t& lines) {
  const __m128i lf = _mm_set1_epi8('\n'), fold = _mm_set1_epi8(static_cast<char>(kFold));
  const __m128i first = _mm_set1_epi8(static_cast<char>(a)), second = _mm_set1_epi8(static_cast<char>(b));
  __m128i sums = _mm_setzero_si128(), counts = _mm_setzero_si128();
  int before_sum = 127;
  const char* q = p;
  for (; static_cast<std::size_t>(end - q) >= 32 + apart; q += 32) {
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + 16));
    const __m128i low_next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + apart));
    const __m128i high_next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q + apart + 16));
    const __m128i low_hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(low, fold), first),
                                           _mm_cmpeq_epi8(_mm_or_si128(low_next, fold), second));
    const __m128i high_hits = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(high, fold), first),
                                            _mm_cmpeq_epi8(_mm_or_si128(high_next, fold), second));
    const __m128i low_ends = _mm_cmpeq_epi8(low, lf), high_ends = _mm_cmpeq_epi8(high, lf);
    if (__builtin_expect(_mm_movemask_epi8(_mm_or_si128(low_hits, high_hits)) != 0, 0)) {
      const unsigned hit_bits = static_cast<unsigned>(_mm_movemask_epi8(low_hits)) |
                                static_cast<unsigned>(_mm_movemask_epi8(high_hits)) << 16;
      const unsigned end_bits = static_cast<unsigned>(_mm_movemask_epi8(low_ends)) |
                                static_cast<unsigned>(_mm_movemask_epi8(high_ends)) << 16;
      const int at = __builtin_ctz(hit_bits);
      lines +=
          Total(sums, counts) + static_cast<std::size_t>(__builtin_popcount(end_bits & ((1u << at) - 1)));
      p = q;
      return q + at;
    }
    counts = _mm_sub_epi8(_mm_sub_epi8(counts, low_ends), high_ends);
    if (--before_sum == 0) {
      sums = _mm_add_epi64(sums, _mm_sad_epu8(counts, _mm_setzero_si128()));
      counts = _mm_setzero_si128();
      before_sum = 127;
    }
  }
  lines += Total(sums, counts);
  p = q;
  return nullptr;
}

#endif

}  // namespace

const char* PairFinder::Find(const char* p, const char* end, std::size_t& lines) const {
#if defined(__x86_64__)
  static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  if (const char* found = wide ? FindWide(first_, second_, apart_, p, end, lines)
                               : FindNarrow(first_, second_, apart_, p, end, lines))
    return found;
#endif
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
