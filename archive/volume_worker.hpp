#pragma once
// Volumes read each in a process of its own, several side by side, within limits: a volume that
// makes libarchive run away (a loop in an ISO's continuation areas, a stream that expands without
// end, a tape that never delivers) takes only its own process down, and the others are read.
//
// The child's address space is capped with setrlimit; the child reports its progress (files taken,
// bytes read) through a pipe a few times a second, and the parent, waiting in poll() for any of
// them, stops a child whose last report is older than the time allowed without progress: its whole
// process group (a tape's load command too) is killed. What a child found goes to a scratch file
// the parent made and unlinked, so nothing is left behind however either ends.
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace tardex::archive {

struct WorkerLimits {
  std::uint64_t Memory = std::uint64_t{1} << 30;  // the child's address space, in bytes
  std::chrono::milliseconds Stall{60'000};        // the longest time with no new member and no data read
};

// What the work in the child says of its progress; it may be called as often as it likes.
class WorkerProgress {
 public:
  virtual ~WorkerProgress() = default;
  virtual void Report(std::uint64_t files, std::uint64_t bytes) = 0;
};

// How a worker ended, once the parent has it.
struct WorkerEnd {
  enum class How { Done, PastMemory, Stalled, Failed };
  How Ended = How::Failed;
  int Result = -1;  // the scratch file the child wrote (the caller closes it), -1 when it did not finish
  std::string Why;  // for all but Done: what the sysop is told
};

class VolumeWorkers {
 public:
  // Runs in the child with the result file's descriptor; true when it wrote its result whole.
  using Work = std::function<bool(int result, WorkerProgress& progress)>;
  // Called in the parent as a child's report arrives.
  using Watch = std::function<void(std::size_t job, std::uint64_t files, std::uint64_t bytes)>;

  VolumeWorkers(WorkerLimits limits, std::string scratch_folder, Watch watch);
  ~VolumeWorkers();  // kills and reaps any child still running
  VolumeWorkers(const VolumeWorkers&) = delete;
  VolumeWorkers& operator=(const VolumeWorkers&) = delete;

  // Starts `work` in a child as job number `job`. When no process can be made, the job ends
  // Failed at once, the reason said.
  void Start(std::size_t job, const Work& work);
  // Waits for `job` to end, watching every other child meanwhile.
  WorkerEnd Wait(std::size_t job);
  // Children started and not yet handed back by Wait.
  std::size_t Running() const;

 private:
  struct Child {
    pid_t Pid = -1;
    int Pipe = -1;
    int Result = -1;
    std::chrono::steady_clock::time_point Deadline;
    std::string Heard;  // report bytes not yet a whole report
    char Said = 0;      // the child's last word: done, or out of memory
    bool Finished = false;
    WorkerEnd End;
  };
  void WatchOnce();
  void Hear(std::size_t job, Child& child);
  void Reap(Child& child, bool stalled);

  WorkerLimits limits_;
  std::string folder_;
  Watch watch_;
  std::map<std::size_t, Child> children_;
};

// Sizes as the sysop reads them: 1 GiB, 64 MiB, 1500 KiB.
std::string MemoryText(std::uint64_t bytes);

}  // namespace tardex::archive
