#pragma once
// The files of a batch against what the caller has left: the day's files and bytes, the run's
// allowance and his minutes. The files that fit are taken in the order he gave them; each one
// that does not is left out with the allowance it would go over.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace tardex {

enum class Allowance { DayFiles, RunFiles, DayBytes, Time };

struct BatchRoom {
  std::int64_t FilesToday = 0;  // files the day's allowance still takes
  std::int64_t FilesThisRun = 0;
  std::int64_t BytesToday = 0;  // bytes the day's allowance still takes
  float Minutes = 0;            // the caller's time left
  // The minutes a transfer of so many bytes is estimated to take, as the single file's check
  // works them out (the protocol's rate at the caller's speed, and its fixed start).
  std::function<float(std::int64_t bytes)> Estimate;
};

struct LeftOut {
  std::size_t File;  // its place in the batch
  Allowance Over;
};

struct BatchFit {
  std::vector<std::size_t> Taken;  // places in the batch, in the caller's order
  std::vector<LeftOut> Left;
  std::int64_t Bytes = 0;  // of the files taken
  float Minutes = 0;       // the estimate for them in one go
};

// Each file in turn is taken when the files taken before it and it still fit every allowance.
BatchFit FitBatch(const std::vector<std::int64_t>& sizes, const BatchRoom& room);

}  // namespace tardex
