// Volumes read in workers: each ends as what its child did (finished, ran out of memory, went
// quiet, died), whatever the others do, and a child that keeps reporting is never stopped.
#include "archive/volume_worker.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/write_fully.hpp"

namespace tardex::archive {
namespace {

using namespace std::chrono_literals;

// What a child may do, and how the parent must find it ended.
struct Case {
  const char* what;
  std::function<bool(int result, WorkerProgress& progress)> work;
  WorkerEnd::How ended;
  const char* why;  // a piece of the reason; empty where none is given
};

bool WriteResult(int result) { return WriteFully(result, "the result", -1); }

// Blocks for good: reads a pipe whose writer never writes (the pipe's ends stay open in the child).
bool NeverDelivers() {
  int ends[2];
  if (::pipe(ends) != 0) return false;
  char byte;
  return ::read(ends[0], &byte, 1) == 1;
}

// A slow volume: a file every 50 ms for three times the limit, then done. Progress, not a stall.
bool SlowButMoving(int result, WorkerProgress& progress) {
  for (int i = 1; i <= 60; ++i) {
    ::poll(nullptr, 0, 50);
    progress.Report(static_cast<std::uint64_t>(i), 0);
  }
  return WriteResult(result);
}

bool Hungry(int, WorkerProgress&) {
  std::vector<std::unique_ptr<char[]>> held;
  while (true) {
    held.emplace_back(new char[16 << 20]);
    std::memset(held.back().get(), 1, 16 << 20);
  }
}

const Case kCases[] = {
    {"finishes", [](int result, WorkerProgress&) { return WriteResult(result); }, WorkerEnd::How::Done, ""},
    {"keeps moving past the limit", SlowButMoving, WorkerEnd::How::Done, ""},
    {"never delivers", [](int, WorkerProgress&) { return NeverDelivers(); }, WorkerEnd::How::Stalled,
     "no new file and no data read for 1 s"},
    {"takes memory without end", Hungry, WorkerEnd::How::PastMemory, "memory limit of 256 MiB"},
    {"dies",
     [](int, WorkerProgress&) -> bool {
       // A signal the sanitizers leave alone, so that the child dies of it in every build.
       std::raise(SIGTERM);
       return true;
     },
     WorkerEnd::How::Failed, "signal 15"},
    {"gives up", [](int, WorkerProgress&) { return false; }, WorkerEnd::How::Failed, "without a result"},
};

TEST(VolumeWorkers, EachEndsAsItsChildDidWhileTheOthersRunBesideIt) {
  WorkerLimits limits;
  limits.Memory = 256 << 20;
  limits.Stall = 1s;
  std::vector<std::size_t> heard(std::size(kCases), 0);
  VolumeWorkers workers(limits, "/tmp", [&](std::size_t job, std::uint64_t, std::uint64_t) { ++heard[job]; });
  for (std::size_t job = 0; job < std::size(kCases); ++job) workers.Start(job, kCases[job].work);
  // Under AddressSanitizer the cap takes the sanitizer's own allocations with the volume's, and it
  // ends the child itself: how a volume past its cap ends is seen in the build made for use.
  constexpr bool kSanitized =
#if defined(__SANITIZE_ADDRESS__)
      true;
#else
      false;
#endif
  EXPECT_EQ(workers.Running(), std::size(kCases));
  // Taken in order, as the builder takes them: the later ones end meanwhile and wait.
  for (std::size_t job = 0; job < std::size(kCases); ++job) {
    const Case& c = kCases[job];
    WorkerEnd end = workers.Wait(job);
    if (kSanitized && c.ended == WorkerEnd::How::PastMemory) continue;
    EXPECT_EQ(end.Ended, c.ended) << c.what << ": " << end.Why;
    EXPECT_NE(end.Why.find(c.why), std::string::npos) << c.what << ": " << end.Why;
    if (c.ended == WorkerEnd::How::Done) {
      char text[16] = {};
      ASSERT_EQ(::pread(end.Result, text, sizeof text, 0), 10) << c.what;
      EXPECT_STREQ(text, "the result") << c.what;
      ::close(end.Result);
    } else {
      EXPECT_EQ(end.Result, -1) << c.what;
    }
  }
  EXPECT_GT(heard[1], 3u);  // the moving one was heard as it went
  EXPECT_EQ(workers.Running(), 0u);
}

}  // namespace
}  // namespace tardex::archive
