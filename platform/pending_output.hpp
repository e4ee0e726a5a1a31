#pragma once
// What the line has not taken yet, in order: its descriptor is non-blocking, so a caller who stops
// taking bytes never holds the door in a write while carrier, time and the sysop's keys go unwatched.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace tardex {

class PendingOutput {
 public:
  enum class Step { Took, Full, Gone };
  // Puts what the line takes now of `size` bytes at `bytes` and says how many in `put`.
  using WriteSome = std::function<Step(const char* bytes, std::size_t size, std::size_t& put)>;

  // How long one write to the caller may wait for a line that takes nothing, and how long the
  // last words may take to leave when the door closes the line.
  static constexpr double kWriteWait = 1.0;
  static constexpr double kCloseWait = 10.0;

  void Add(std::string_view bytes) { bytes_.append(bytes); }
  std::size_t Size() const { return bytes_.size() - sent_; }

  // Sends through `write` what the line takes, waiting for room on `fd` at most `wait` seconds in
  // all. False once the line has gone; what was still waiting is dropped then.
  bool Push(int fd, double wait, const WriteSome& write);

  // The last words when the door closes the line: they go out while the line keeps taking them,
  // for at most `most` seconds; a line that takes nothing loses them, so that closing never hangs.
  bool PushLastWords(int fd, double each_wait, double most, const WriteSome& write);

  // The same for a line that keeps its own hang-up: nothing goes out once `hung_up` is set, and
  // it is set when the line turns out to have gone. The last words take the waits above.
  void PushOrHangUp(int fd, double wait, const WriteSome& write, bool& hung_up);
  void PushLastWordsOrHangUp(int fd, const WriteSome& write, bool& hung_up);

 private:
  std::string bytes_;  // from sent_ on, still to go
  std::size_t sent_ = 0;
};

}  // namespace tardex
