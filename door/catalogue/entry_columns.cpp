#include "door/catalogue/entry_columns.hpp"

#include <algorithm>
#include <cstring>

#include "platform/letter_case.hpp"

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace tardex {

EntryColumns::EntryColumns(std::string_view text) : size_(std::min(text.size(), kMost)) {
  if (size_ > 0) std::memcpy(upper_.data(), text.data(), size_);  // an empty view may hold no pointer
#if defined(__x86_64__)
  // a to z only, as the board's letter case: bytes from 0x80 on are below 'a' as signed bytes.
  const __m128i below = _mm_set1_epi8('a' - 1), above = _mm_set1_epi8('z' + 1);
  const __m128i case_bit = _mm_set1_epi8(0x20);
  for (std::size_t at = 0; at < kMost; at += 16) {
    __m128i* place = reinterpret_cast<__m128i*>(upper_.data() + at);
    const __m128i bytes = _mm_load_si128(place);
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, below), _mm_cmplt_epi8(bytes, above));
    _mm_store_si128(place, _mm_sub_epi8(bytes, _mm_and_si128(lower, case_bit)));
  }
#else
  for (std::size_t i = 0; i < size_; ++i) upper_[i] = UpperLetter(upper_[i]);
#endif
}

bool EntryColumns::Holds(std::string_view word) const {
  const std::size_t length = word.size();
  if (length == 0 || length > size_) return false;
  const std::size_t places = size_ - length + 1;  // where the word can begin
  const char* const upper = upper_.data();
#if defined(__x86_64__)
  // The places whose byte is the word's first and whose byte length - 1 on is its last; only
  // those are compared whole.
  const __m128i first = _mm_set1_epi8(word.front()), last = _mm_set1_epi8(word.back());
  for (std::size_t at = 0; at < places; at += 16) {
    const __m128i starts =
        _mm_cmpeq_epi8(_mm_load_si128(reinterpret_cast<const __m128i*>(upper + at)), first);
    const __m128i ends =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + at + length - 1)), last);
    unsigned hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(starts, ends)));
    if (places - at < 16) hits &= (1u << (places - at)) - 1;
    for (; hits; hits &= hits - 1)
      if (std::memcmp(upper + at + __builtin_ctz(hits), word.data(), length) == 0) return true;
  }
  return false;
#else
  return std::string_view(upper, size_).find(word) != std::string_view::npos;
#endif
}

bool TextHolds(std::string_view text, std::string_view word) {
  if (word.empty() || word.size() > text.size()) return false;
  const auto same = [](char a, char b) { return UpperLetter(a) == b; };
  return std::search(text.begin(), text.end(), word.begin(), word.end(), same) != text.end();
}

}  // namespace tardex
