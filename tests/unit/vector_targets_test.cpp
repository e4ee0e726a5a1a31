// The instruction set the vector scans take: a wider one only where the processor and the system
// have all it needs, as the kernel's own look at the processor tells, and exactly the one a test
// names while it names one.
#include <gtest/gtest.h>
#include <hwy/targets.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "door/catalogue/line_starts.hpp"

namespace tardex {
namespace {

// The processor's extensions as the kernel reports them (/proc/cpuinfo's first "flags" line):
// it leaves out what the system does not save registers for.
std::set<std::string> KernelFlags() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string line;
  while (std::getline(cpuinfo, line))
    if (line.rfind("flags", 0) == 0) {
      std::istringstream words(line.substr(line.find(':') + 1));
      std::set<std::string> flags;
      for (std::string flag; words >> flag;) flags.insert(flag);
      return flags;
    }
  return {};
}

TEST(VectorTargets, AWiderSetIsTakenOnlyWhereTheProcessorHasAllItNeeds) {
#if !HWY_ARCH_X86
  GTEST_SKIP() << "the look at the processor is x86's";
#else
  const std::set<std::string> flags = KernelFlags();
  ASSERT_TRUE(flags.count("sse2")) << "no flags line in /proc/cpuinfo";
  struct Needs {
    std::int64_t target;
    std::vector<std::string> flags;
  };
  // The kernel's names: pni is SSE3, abm LZCNT.
  const std::vector<Needs> table = {
      {HWY_SSSE3, {"sse", "sse2", "pni", "ssse3"}},
      {HWY_SSE4, {"sse", "sse2", "pni", "ssse3", "sse4_1", "sse4_2", "pclmulqdq", "aes"}},
      {HWY_AVX2,
       {"sse", "sse2", "pni", "ssse3", "sse4_1", "sse4_2", "pclmulqdq", "aes", "avx", "avx2", "bmi1", "bmi2",
        "fma", "f16c", "abm"}},
      {HWY_AVX3,
       {"sse", "sse2", "pni", "ssse3", "sse4_1", "sse4_2", "pclmulqdq", "aes", "avx", "avx2", "bmi1", "bmi2",
        "fma", "f16c", "abm", "avx512f", "avx512dq", "avx512bw", "avx512vl"}},
  };
  const std::int64_t supported = hwy::SupportedTargets();
  EXPECT_EQ(supported & HWY_ENABLED_BASELINE, HWY_ENABLED_BASELINE) << "what the program was built for";
  for (const Needs& needs : table) {
    bool has_all = true;
    for (const std::string& flag : needs.flags) has_all = has_all && flags.count(flag);
    EXPECT_EQ((supported & needs.target) != 0, has_all) << hwy::TargetName(needs.target);
  }
#endif
}

TEST(VectorTargets, TheScanTakesTheSetATestNamesThenTheWidestAgain) {
  const std::string text = std::string(300, 'x') + "\nA";
  const LineStartFinder finder("A");
  auto taken = [&] {
    EXPECT_EQ(finder.Find(text.data(), text.data() + text.size() - 1), text.data() + 300);
    return hwy::GetChosenTarget().GetIndex();
  };
  auto index_of = [](std::int64_t targets) {
    hwy::ChosenTarget chosen;
    chosen.Update(targets);
    return chosen.GetIndex();
  };
  const std::size_t widest = taken();
  EXPECT_EQ(widest, index_of(hwy::SupportedTargets()));
  for (const std::int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    EXPECT_EQ(taken(), index_of(target)) << hwy::TargetName(target);
    hwy::SetSupportedTargetsForTest(0);
    EXPECT_EQ(taken(), widest) << "after " << hwy::TargetName(target);
  }
}

}  // namespace
}  // namespace tardex
