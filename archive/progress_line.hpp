#pragma once
// The builder's progress on the sysop's terminal: the volume, its files, the bytes read and the
// rate, redrawn in place a few times a second; nothing at all when standard error is no terminal.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace tardex::archive {

class ProgressLine {
 public:
  explicit ProgressLine(bool on) : on_(on) {}
  // Where a volume is read in a worker: the figures go to `forward` instead of a line drawn.
  using Forward = std::function<void(std::uint64_t files, std::uint64_t bytes)>;
  void ForwardTo(Forward forward) { on_ = false, forward_ = std::move(forward); }
  void Start(const std::string& volume);
  void Update(std::uint64_t files, std::uint64_t bytes);
  // The volume's last figures, and the line ended.
  void Finish(std::uint64_t files, std::uint64_t bytes);

 private:
  void Draw(std::uint64_t files, std::uint64_t bytes, const char* end);

  bool on_;
  Forward forward_;
  std::string volume_;
  std::chrono::steady_clock::time_point start_{}, drawn_{};
};

}  // namespace tardex::archive
