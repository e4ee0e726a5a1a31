// Which instruction set the catalogue's vector scans take, asked of the processor here rather than
// of Highway's shared library. The scans are compiled from Highway's headers alone; their
// dispatch (HWY_EXPORT, HWY_DYNAMIC_DISPATCH) and the tests that run every instruction set call
// only the three routines below, declared in <hwy/targets.h>. Highway's own library would
// bring them with a clock calibration at every start of the program: some 4 ms of each search
// from the command line and of each door's start, for two small routines. So the door defines
// them itself and links no Highway library.
//
// A target is reported only when the processor has every extension Highway compiles that target
// with (set_macros-inl.h's target strings and detect_targets.h) and the system saves the
// registers it uses; anything else takes the next narrower target, down to the plain one.
#include <hwy/targets.h>

#include <atomic>
#include <cstdint>

#if HWY_ARCH_X86
#include <cpuid.h>

// A target compiled here whose needs the look at the processor below does not know would never be
// called; better to be told when Highway's headers start compiling one.
static_assert((HWY_TARGETS & ~(HWY_AVX3 | HWY_AVX2 | HWY_SSE4 | HWY_SSSE3 | HWY_EMU128 | HWY_SCALAR)) == 0,
              "a vector target is compiled that DetectedTargets does not look for");
#endif

namespace hwy {
namespace {

// The targets the tests have the scans take, 0 when the processor decides.
std::atomic<std::int64_t> targets_for_test{0};

#if HWY_ARCH_X86

struct Cpuid {
  unsigned a = 0, b = 0, c = 0, d = 0;
};

// One leaf of CPUID, or nothing set where the processor has no such leaf.
Cpuid Leaf(unsigned leaf) {
  Cpuid r;
  const unsigned top = __get_cpuid_max(leaf & 0x80000000u, nullptr);
  if (top >= leaf) __cpuid_count(leaf, 0, r.a, r.b, r.c, r.d);
  return r;
}

bool Bit(unsigned reg, int bit) { return (reg >> bit) & 1u; }

// The register state the system saves at a task switch (XCR0); to be asked only when CPUID's
// OSXSAVE says the system enabled XGETBV.
std::uint64_t SavedState() {
  unsigned low = 0, high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

std::int64_t DetectedTargets() {
  std::int64_t targets = HWY_ENABLED_BASELINE;  // what the whole program was built to assume
  const Cpuid one = Leaf(1);
  const Cpuid seven = Leaf(7);
  const Cpuid extended = Leaf(0x80000001u);

  // The system saves the XMM registers (it always does on x86-64; XCR0 bit 1 where it can say),
  // the YMM upper halves (bit 2) and the AVX-512 mask and upper registers (bits 5 to 7).
  const bool says = Bit(one.c, 27);
  const std::uint64_t saved = says ? SavedState() : 0;
  const bool xmm = !says || (saved & 0x2) != 0;
  const bool ymm = says && (saved & 0x6) == 0x6;
  const bool zmm = ymm && (saved & 0xe0) == 0xe0;

  const bool ssse3 = xmm && Bit(one.d, 25) && Bit(one.d, 26) && Bit(one.c, 0) && Bit(one.c, 9);
  // SSE4.1, SSE4.2, PCLMULQDQ and AES.
  const bool sse4 = ssse3 && Bit(one.c, 19) && Bit(one.c, 20) && Bit(one.c, 1) && Bit(one.c, 25);
  // AVX, FMA and F16C; AVX2, BMI1 and BMI2; LZCNT.
  const bool avx2 = sse4 && ymm && Bit(one.c, 28) && Bit(one.c, 12) && Bit(one.c, 29) && Bit(seven.b, 5) &&
                    Bit(seven.b, 3) && Bit(seven.b, 8) && Bit(extended.c, 5);
  // AVX-512 F, DQ, BW and VL.
  const bool avx3 =
      avx2 && zmm && Bit(seven.b, 16) && Bit(seven.b, 17) && Bit(seven.b, 30) && Bit(seven.b, 31);

  if (ssse3) targets |= HWY_SSSE3;
  if (sse4) targets |= HWY_SSE4;
  if (avx2) targets |= HWY_AVX2;
  if (avx3) targets |= HWY_AVX3;
  return targets;
}

#else

// Elsewhere the scans take what the program was built for, and nothing wider.
std::int64_t DetectedTargets() { return HWY_ENABLED_BASELINE; }

#endif

}  // namespace

// The processor is asked at each fresh choice (the first scan, and after each change a test makes),
// as Highway's own library does: a few CPUIDs each time.
std::int64_t SupportedTargets() {
  const std::int64_t for_test = targets_for_test.load(std::memory_order_relaxed);
  return for_test != 0 ? for_test : DetectedTargets();
}

ChosenTarget& GetChosenTarget() {
  static ChosenTarget chosen;
  return chosen;
}

// The next dispatch chooses afresh: among `targets` only, or, for 0, among the processor's.
void SetSupportedTargetsForTest(std::int64_t targets) {
  targets_for_test.store(targets, std::memory_order_relaxed);
  GetChosenTarget().DeInit();
}

}  // namespace hwy
