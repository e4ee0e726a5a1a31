#include "door/download/batch_fit.hpp"

#include <optional>

namespace tardex {

namespace {

// The first allowance a file goes over on top of what is taken already; the order is the one the
// single file's checks keep: the count of files first, then bytes, then time.
std::optional<Allowance> OverWith(const BatchFit& fit, std::int64_t size, const BatchRoom& room) {
  const auto files = static_cast<std::int64_t>(fit.Taken.size()) + 1;
  if (files > room.FilesToday) return Allowance::DayFiles;
  if (files > room.FilesThisRun) return Allowance::RunFiles;
  // Summed wider than the counts, so that no two large sizes can overflow.
  const __int128 bytes = static_cast<__int128>(fit.Bytes) + size;
  if (bytes > room.BytesToday) return Allowance::DayBytes;
  if (room.Estimate(static_cast<std::int64_t>(bytes)) > room.Minutes) return Allowance::Time;
  return std::nullopt;
}

}  // namespace

BatchFit FitBatch(const std::vector<std::int64_t>& sizes, const BatchRoom& room) {
  BatchFit fit;
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    if (const auto over = OverWith(fit, sizes[i], room)) {
      fit.Left.push_back({i, *over});
      continue;
    }
    fit.Taken.push_back(i);
    fit.Bytes += sizes[i];
  }
  fit.Minutes = fit.Taken.empty() ? 0 : room.Estimate(fit.Bytes);
  return fit;
}

}  // namespace tardex
