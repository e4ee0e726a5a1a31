// A batch of files against the caller's allowances: which are taken, in his order, and which are
// left out over which allowance.
#include "door/download/batch_fit.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace tardex {
namespace {

// A minute a thousand bytes, and two to start, as the door's estimates have a fixed start.
float ThousandAMinute(std::int64_t bytes) { return static_cast<float>(bytes) / 1000 + 2; }

BatchRoom Room(std::int64_t files, std::int64_t run, std::int64_t bytes, float minutes) {
  return BatchRoom{files, run, bytes, minutes, ThousandAMinute};
}

TEST(BatchFit, TakesWhatFitsInTheCallersOrderAndNamesWhatDoesNot) {
  constexpr std::int64_t kBig = std::numeric_limits<std::int64_t>::max();
  const struct {
    const char* what;
    std::vector<std::int64_t> sizes;
    BatchRoom room;
    std::vector<std::size_t> taken;
    std::vector<std::pair<std::size_t, Allowance>> left;
    std::int64_t bytes;
  } cases[] = {
      {"all fit", {100, 200, 300}, Room(10, 10, 1000, 60), {0, 1, 2}, {}, 600},
      {"the day's files", {100, 200, 300}, Room(2, 10, 1000, 60), {0, 1}, {{2, Allowance::DayFiles}}, 300},
      {"the run's files", {100, 200, 300}, Room(10, 1, 1000, 60), {0}, {{1, Allowance::RunFiles}, {2, Allowance::RunFiles}}, 100},
      {"the day's files before the run's", {1, 1}, Room(1, 1, 1000, 60), {0}, {{1, Allowance::DayFiles}}, 1},
      // A file too big for what is left is passed over; a smaller one after it still goes.
      {"bytes, a later small file taken", {600, 500, 300}, Room(10, 10, 1000, 60), {0, 2}, {{1, Allowance::DayBytes}}, 900},
      {"bytes exactly at the allowance", {400, 600}, Room(10, 10, 1000, 60), {0, 1}, {}, 1000},
      {"time", {5000, 4000, 1000}, Room(10, 10, kBig, 9), {0, 2}, {{1, Allowance::Time}}, 6000},
      {"nothing fits", {2000}, Room(10, 10, 1000, 60), {}, {{0, Allowance::DayBytes}}, 0},
      {"no files left today", {1, 2}, Room(0, 10, 1000, 60), {}, {{0, Allowance::DayFiles}, {1, Allowance::DayFiles}}, 0},
      {"sizes that would overflow a sum", {kBig, kBig}, Room(10, 10, kBig, std::numeric_limits<float>::max()), {0}, {{1, Allowance::DayBytes}}, kBig},
      {"an empty batch", {}, Room(10, 10, 1000, 60), {}, {}, 0},
  };
  for (const auto& c : cases) {
    const BatchFit fit = FitBatch(c.sizes, c.room);
    EXPECT_EQ(fit.Taken, c.taken) << c.what;
    std::vector<std::pair<std::size_t, Allowance>> left;
    for (const LeftOut& l : fit.Left) left.emplace_back(l.File, l.Over);
    EXPECT_EQ(left, c.left) << c.what;
    EXPECT_EQ(fit.Bytes, c.bytes) << c.what;
    EXPECT_EQ(fit.Minutes, fit.Taken.empty() ? 0 : ThousandAMinute(c.bytes)) << c.what;
  }
}

}  // namespace
}  // namespace tardex
