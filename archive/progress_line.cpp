/*
 * Shows how far the reading of a volume has come, as one terminal line redrawn in place, or hands
 * the raw figures to a callback. Start sets the clock the rate is measured from, so it must come
 * before Update and Finish. Update draws at most every 250 ms; Finish draws at once and ends the
 * line.
 */
#include "archive/progress_line.hpp"

#include <unistd.h>

#include <cstdio>

#include "archive/captions.hpp"

namespace tardex::archive {

namespace {

// Megabytes are decimal: 1,500,000 bytes give "1.5 MB".
std::string Megabytes(double bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  return text;
}

}  // namespace

void ProgressLine::Start(const std::string& volume) {
  volume_ = volume;
  start_ = drawn_ = std::chrono::steady_clock::now();
}

void ProgressLine::Update(std::uint64_t files, std::uint64_t bytes) {
  // Forwarding stands before the test of on_, because ForwardTo turns on_ off.
  if (forward_) forward_(files, bytes);
  if (!on_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - drawn_ < std::chrono::milliseconds(250)) return;
  drawn_ = now;
  Draw(files, bytes, "");
}

void ProgressLine::Finish(std::uint64_t files, std::uint64_t bytes) {
  if (forward_) forward_(files, bytes);
  if (on_) Draw(files, bytes, "\n");
}

void ProgressLine::Draw(std::uint64_t files, std::uint64_t bytes, const char* end) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  // The erase sequence clears the last drawing, so a shorter line leaves no tail behind it.
  const std::string line = "\r\x1b[Kvolume " + volume_ + ": " + GroupedNumber(files) + " files, " +
                           Megabytes(static_cast<double>(bytes)) + ", " +
                           (seconds > 0 ? Megabytes(static_cast<double>(bytes) / seconds) : Megabytes(0)) +
                           "/s" + end;
  // Progress only: a terminal that takes nothing does not stop the build.
  if (::write(STDERR_FILENO, line.data(), line.size()) < 0) on_ = false;
}

}  // namespace tardex::archive
