// What every vector scan of the catalogues reads bytes with. Highway's way for a header of code
// compiled again for each instruction set: included from within each scan's per-target part, so
// its guard turns with HWY_TARGET_TOGGLE rather than standing once.
#if defined(TARDEX_VECTOR_BYTES_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef TARDEX_VECTOR_BYTES_INL_H_
#undef TARDEX_VECTOR_BYTES_INL_H_
#else
#define TARDEX_VECTOR_BYTES_INL_H_
#endif

#include <hwy/highway.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

HWY_BEFORE_NAMESPACE();
namespace tardex {
namespace HWY_NAMESPACE {
namespace vector_bytes {

namespace hn = hwy::HWY_NAMESPACE;

// At most 64 bytes to a vector, so that one compare's bits fit one word.
using Wide = hn::CappedTag<std::uint8_t, 64>;
using Narrow = hn::CappedTag<std::uint8_t, 16>;

template <class D>
hn::Vec<D> BytesAt(D d, const char* at) {
  return hn::LoadU(d, reinterpret_cast<const hn::TFromD<D>*>(at));
}

template <class D>
hn::Vec<D> Byte(D d, int c) {
  return hn::Set(d, static_cast<hn::TFromD<D>>(c));
}

// Bit i for byte i of the vector: the mask's bytes hold the bits in that order, the first byte
// the lowest. They are read back in one word of their own size, so that the read is served
// straight from the write.
template <class D>
std::uint64_t BitsOf(D d, hn::Mask<D> mask) {
  constexpr std::size_t kBytes = (hn::MaxLanes(D()) + 7) / 8;
  using Word = std::conditional_t<kBytes <= 2, std::uint16_t,
                                  std::conditional_t<kBytes <= 4, std::uint32_t, std::uint64_t>>;
  std::uint8_t bytes[sizeof(Word)];
  hn::StoreMaskBits(d, mask, bytes);
  Word bits;
  std::memcpy(&bits, bytes, sizeof bits);
  if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits) >> (64 - 8 * sizeof bits);
  return bits;
}

}  // namespace vector_bytes
}  // namespace HWY_NAMESPACE
}  // namespace tardex
HWY_AFTER_NAMESPACE();

#endif  // TARDEX_VECTOR_BYTES_INL_H_
