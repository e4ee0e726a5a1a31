#include "archive/volume_worker.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/write_fully.hpp"

namespace tardex::archive {

namespace {

using Clock = std::chrono::steady_clock;

// A report through the pipe: its kind, then two numbers of eight bytes.
constexpr std::size_t kReport = 17;
constexpr char kProgress = 'P', kDone = 'D', kOutOfMemory = 'M';
constexpr int kChildOutOfMemory = 3;  // the child's exit status when an allocation failed

void PutNumber(char* out, std::uint64_t n) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<char>((n >> (8 * i)) & 0xff);
}

std::uint64_t GetNumber(const char* in) {
  std::uint64_t n = 0;
  for (int i = 0; i < 8; ++i) n |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[i])) << (8 * i);
  return n;
}

// The bytes this process has read from any file so far, as the kernel counts them: a member
// whose data takes minutes to decompress still shows it is moving.
class ReadCounter {
 public:
  ReadCounter() : fd_(::open("/proc/self/io", O_RDONLY | O_CLOEXEC)) {}
  ~ReadCounter() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The count leaves out what looking at it reads.
  std::uint64_t Now() {
    char text[512];
    const ssize_t n = fd_ < 0 ? -1 : ::pread(fd_, text, sizeof text - 1, 0);
    if (n <= 0) return 0;
    text[n] = '\0';
    const char* at = std::strstr(text, "rchar:");
    const std::uint64_t count = at ? std::strtoull(at + 6, nullptr, 10) - own_ : 0;
    own_ += static_cast<std::uint64_t>(n);
    return count;
  }

 private:
  int fd_;
  std::uint64_t own_ = 0;
};

// The child's side: the work's figures, sent a few times a second by a thread of their own when
// they changed. A full pipe (a parent busy merging) drops a report, never holds up the reading:
// the next one carries the same figures on.
class ChildReports final : public WorkerProgress {
 public:
  ChildReports(int pipe, std::chrono::milliseconds stall)
      : pipe_(pipe),
        every_(std::clamp(stall / 4, std::chrono::milliseconds(10), std::chrono::milliseconds(250))) {
    ::fcntl(pipe_, F_SETFL, ::fcntl(pipe_, F_GETFL) | O_NONBLOCK);
    try {
      sender_ = std::thread([this] { Send(); });
    } catch (const std::system_error&) {  // no thread to be had: only the files taken report
    }
  }
  ~ChildReports() override { Stop(); }

  void Report(std::uint64_t files, std::uint64_t bytes) override {
    files_.store(files, std::memory_order_relaxed);
    bytes_.store(bytes, std::memory_order_relaxed);
    if (!sender_.joinable()) Put(kProgress, files, bytes);
  }

  void Stop() {
    if (!sender_.joinable()) return;
    {
      std::lock_guard<std::mutex> hold(lock_);
      stopping_ = true;
    }
    wake_.notify_one();
    sender_.join();
  }

  // The last word, waited for whatever the pipe holds.
  void Say(char word) {
    Stop();
    ::fcntl(pipe_, F_SETFL, ::fcntl(pipe_, F_GETFL) & ~O_NONBLOCK);
    Put(word, files_.load(), bytes_.load());
  }

 private:
  void Put(char kind, std::uint64_t files, std::uint64_t bytes) {
    char report[kReport];
    report[0] = kind;
    PutNumber(report + 1, files);
    PutNumber(report + 9, bytes);
    [[maybe_unused]] const ssize_t sent = ::write(pipe_, report, sizeof report);  // one write: never torn
  }

  void Send() {
    std::uint64_t files = 0, bytes = 0, read = reads_.Now();
    std::unique_lock<std::mutex> hold(lock_);
    while (!wake_.wait_for(hold, every_, [this] { return stopping_; })) {
      const std::uint64_t f = files_.load(std::memory_order_relaxed),
                          b = bytes_.load(std::memory_order_relaxed);
      const std::uint64_t r = reads_.Now();
      if (f == files && b == bytes && r == read) continue;
      files = f, bytes = b, read = r;
      Put(kProgress, files, bytes);
    }
  }

  int pipe_;
  std::chrono::milliseconds every_;
  ReadCounter reads_;
  std::atomic<std::uint64_t> files_{0}, bytes_{0};
  std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread sender_;
};

// The address space the worker holds as it starts (the program, its libraries, and in a sanitized
// build the sanitizer's shadow, terabytes of it): the cap is the room the volume's reading may
// take on top of that.
std::uint64_t AddressSpaceNow() {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  if (!statm) return 0;
  unsigned long long pages = 0;
  const bool read = std::fscanf(statm, "%llu", &pages) == 1;
  std::fclose(statm);
  return read ? pages * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

[[noreturn]] void RunChild(const WorkerLimits& limits, int pipe, int result,
                           const VolumeWorkers::Work& work) {
  // A group of its own, so that a stop takes a load command with it; gone with the parent.
  ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);  // the parent's files are its own
  const std::uint64_t room = limits.Memory + AddressSpaceNow();
  const rlimit cap{static_cast<rlim_t>(room), static_cast<rlim_t>(room)};
  ::setrlimit(RLIMIT_AS, &cap);
  int status = 1;
  try {
    ChildReports reports(pipe, limits.Stall);
    try {
      if (work(result, reports)) {
        reports.Say(kDone);
        status = 0;
      }
    } catch (const std::bad_alloc&) {
      reports.Say(kOutOfMemory);
      status = kChildOutOfMemory;
    }
  } catch (const std::bad_alloc&) {
    status = kChildOutOfMemory;
  }
  // Nothing of the parent's is undone here: its scratch files and buffers are the parent's.
  ::_exit(status);
}

std::string SecondsText(std::chrono::milliseconds span) {
  const auto ms = span.count();
  if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
  char text[32];
  std::snprintf(text, sizeof text, "%.3g s", static_cast<double>(ms) / 1000);
  return text;
}

}  // namespace

std::string MemoryText(std::uint64_t bytes) {
  const char* units[] = {"bytes", "KiB", "MiB", "GiB", "TiB"};
  int unit = 0;
  while (unit < 4 && bytes >= 1024 && bytes % 1024 == 0) bytes /= 1024, ++unit;
  return std::to_string(bytes) + " " + units[unit];
}

VolumeWorkers::VolumeWorkers(WorkerLimits limits, std::string scratch_folder, Watch watch)
    : limits_(limits), folder_(std::move(scratch_folder)), watch_(std::move(watch)) {}

VolumeWorkers::~VolumeWorkers() {
  for (auto& [job, child] : children_) {
    if (!child.Finished) {
      ::kill(-child.Pid, SIGKILL);
      Reap(child, false);
    }
    if (child.End.Result >= 0) ::close(child.End.Result);
  }
}

std::size_t VolumeWorkers::Running() const { return children_.size(); }

void VolumeWorkers::Start(std::size_t job, const Work& work) {
  Child& child = children_[job];
  auto fail = [&](const std::string& what) {
    child.Finished = true;
    child.End = {WorkerEnd::How::Failed, -1, what + ": " + std::strerror(errno)};
  };
  // The result: a file no one else can name, in the folder the sorts already use.
  child.Result = ::open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (child.Result < 0) {
    std::string name = folder_ + "/.tardex-sort-XXXXXX";
    child.Result = ::mkostemp(name.data(), O_CLOEXEC);
    if (child.Result >= 0) ::unlink(name.c_str());
  }
  if (child.Result < 0) return fail("a scratch file in " + folder_);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    ::close(child.Result), child.Result = -1;
    return fail("a pipe to read a volume through");
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ends[0]);
    RunChild(limits_, ends[1], child.Result, work);
  }
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    ::close(child.Result), child.Result = -1;
    return fail("a process to read a volume in");
  }
  ::setpgid(pid, pid);  // as the child does: whichever runs first, the group is there for a kill
  child.Pid = pid;
  child.Pipe = ends[0];
  child.Deadline = Clock::now() + limits_.Stall;
}

WorkerEnd VolumeWorkers::Wait(std::size_t job) {
  const auto found = children_.find(job);
  if (found == children_.end()) return {WorkerEnd::How::Failed, -1, "never started"};
  while (!found->second.Finished) WatchOnce();
  WorkerEnd end = std::move(found->second.End);
  children_.erase(found);
  return end;
}

// One round: waits in poll() until a child reports, ends or passes its deadline, and deals with
// what happened. The deadline of a child moves on with each report it sends.
void VolumeWorkers::WatchOnce() {
  std::vector<pollfd> fds;
  std::vector<std::size_t> jobs;
  Clock::time_point next = Clock::time_point::max();
  for (auto& [job, child] : children_) {
    if (child.Finished) continue;
    fds.push_back({child.Pipe, POLLIN, 0});
    jobs.push_back(job);
    next = std::min(next, child.Deadline);
  }
  if (fds.empty()) return;
  const auto now = Clock::now();
  const auto wait =
      std::chrono::ceil<std::chrono::milliseconds>(std::max(next - now, Clock::duration::zero()));
  const int timeout =
      next == Clock::time_point::max() ? -1 : static_cast<int>(std::min<std::int64_t>(wait.count(), 1 << 30));
  const int ready = ::poll(fds.data(), fds.size(), timeout);
  if (ready < 0 && errno != EINTR) return;
  for (std::size_t i = 0; i < fds.size(); ++i)
    if (ready > 0 && fds[i].revents) Hear(jobs[i], children_[jobs[i]]);
  const auto after = Clock::now();
  for (std::size_t job : jobs) {
    Child& child = children_[job];
    if (!child.Finished && child.Deadline <= after) {
      ::kill(-child.Pid, SIGKILL);
      Reap(child, true);
    }
  }
}

void VolumeWorkers::Hear(std::size_t job, Child& child) {
  char buffer[4096];
  const ssize_t n = ::read(child.Pipe, buffer, sizeof buffer);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (n <= 0) {  // the child is gone, or going
    Reap(child, false);
    return;
  }
  child.Heard.append(buffer, static_cast<std::size_t>(n));
  std::size_t at = 0;
  for (; child.Heard.size() - at >= kReport; at += kReport) {
    const char* report = child.Heard.data() + at;
    child.Deadline = Clock::now() + limits_.Stall;
    if (report[0] != kProgress) child.Said = report[0];
    if (watch_) watch_(job, GetNumber(report + 1), GetNumber(report + 9));
  }
  child.Heard.erase(0, at);
}

void VolumeWorkers::Reap(Child& child, bool stalled) {
  int status = 0;
  while (::waitpid(child.Pid, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(child.Pipe);
  child.Pipe = -1;
  child.Finished = true;
  WorkerEnd& end = child.End;
  const bool out_of_memory =
      child.Said == kOutOfMemory || (WIFEXITED(status) && WEXITSTATUS(status) == kChildOutOfMemory);
  if (stalled) {
    end.Ended = WorkerEnd::How::Stalled;
    end.Why = "no new file and no data read for " + SecondsText(limits_.Stall) + ": stopped";
  } else if (child.Said == kDone && WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    end.Ended = WorkerEnd::How::Done;
  } else if (out_of_memory) {
    end.Ended = WorkerEnd::How::PastMemory;
    end.Why = "needs more than its memory limit of " + MemoryText(limits_.Memory) + ": stopped";
  } else if (WIFSIGNALED(status)) {
    end.Ended = WorkerEnd::How::Failed;
    end.Why = std::string("its reading ended by signal ") + std::to_string(WTERMSIG(status)) + " (" +
              ::strsignal(WTERMSIG(status)) + ") within a memory limit of " + MemoryText(limits_.Memory);
  } else {
    end.Ended = WorkerEnd::How::Failed;
    end.Why = "its reading ended without a result (status " +
              std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")";
  }
  if (end.Ended == WorkerEnd::How::Done) {
    end.Result = child.Result;
  } else {
    ::close(child.Result);
  }
  child.Result = -1;
}

}  // namespace tardex::archive
