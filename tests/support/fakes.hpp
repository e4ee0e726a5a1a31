#pragma once
// Stand-ins for the machine, so that a whole session runs in one process: the sysop's console,
// the caller's line, a clock that only moves when the door waits, and a program runner that
// records what the door would start.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "door/core/records/session.hpp"
#include "platform/devices.hpp"
#include "platform/serial.hpp"

namespace tardex::testing {

class FakeConsole : public LocalConsole {
 public:
  void Write(std::string_view text) override { screen += text; }
  // Outside bytes are recorded as the sysop's terminal would receive them.
  void WriteOutside(std::string_view bytes) override;
  std::optional<Key> ReadKey() override;
  void Suspend() override { ++suspended; }
  void Resume() override { ++resumed; }

  std::string screen;  // everything written, in order
  std::deque<Key> keys;
  int suspended = 0;
  int resumed = 0;
};

struct FakeLineState {
  std::deque<char> incoming;
  std::string sent;                 // everything the caller received
  std::vector<std::string> writes;  // each piece the door handed to the line, in order
  // False: the line takes nothing (flow control held, a full window); written bytes wait here.
  bool draining = true;
  std::string unsent;
  bool carrier = true;
  // When set, the carrier is there only while this says so (a caller who hangs up at a moment).
  std::function<bool()> carrier_while;
  bool closed = false;
  int closes = 0;
  int opened_for_programs = 0;
  bool refuses_programs = false;  // as a line that hung up: no descriptor, no error number
  int transfers_ended = 0;
};

class FakeLine : public LineToCaller {
 public:
  explicit FakeLine(std::shared_ptr<FakeLineState> state) : state_(std::move(state)) {}
  void Write(std::string_view bytes) override {
    if (state_->closed) return;
    state_->writes.emplace_back(bytes);
    state_->unsent += bytes;
    Flush();
  }
  void Flush() override {
    if (!state_->draining) return;
    state_->sent += state_->unsent;
    state_->unsent.clear();
  }
  std::size_t Unsent() const override { return state_->unsent.size(); }
  std::optional<char> ReadByte() override;
  // As much as one read of a real line brings.
  std::string ReadBlock() override;
  void Unread(std::string_view bytes) override {
    state_->incoming.insert(state_->incoming.begin(), bytes.begin(), bytes.end());
  }
  bool CarrierPresent() override {
    return state_->carrier && (!state_->carrier_while || state_->carrier_while());
  }
  void Close() override {
    state_->closed = true;
    ++state_->closes;
  }
  int Descriptor() const override { return -1; }
  // The program is lent one of /dev/null's descriptors.
  std::unique_ptr<LineHandOff> HandOff() override;

 private:
  std::shared_ptr<FakeLineState> state_;
};

class FakeOpener : public LineOpener {
 public:
  std::unique_ptr<LineToCaller> Open(const SerialRequest& request, std::string& error,
                                     bool& bad_request) override;
  std::unique_ptr<LineToCaller> OpenConnection(const ConnectionRequest& request, std::string& error) override;
  std::vector<SerialRequest> requests;
  std::vector<ConnectionRequest> connections;
  std::shared_ptr<FakeLineState> line = std::make_shared<FakeLineState>();
  bool fail = false;
};

class FakeClock : public Clock {
 public:
  double Now() override { return now; }
  // 22 December 2026 all day long, at the time of day of `now`.
  ClockReading WallTime() override;
  // 14:00:00 on the first day of the timeline.
  double now = 14 * 3600;
};

class FakeWaiter;

class FakeRunner : public ProgramRunner {
 public:
  // Runs `effect` when the program ends. A program given time by `lasts` runs on the fake clock
  // second by second, watched as the real runner watches it, and has no effect when the watch
  // ends it first.
  std::optional<std::string> Run(const ProgramCall& call) override;
  std::optional<std::string> RunShell() override;
  std::function<double(const ProgramCall&)> lasts;
  std::vector<bool> cut_short;  // per call: the watch ended it
  FakeWaiter* waiter = nullptr;
  std::vector<ProgramCall> calls;
  int shells = 0;
  std::function<void(const ProgramCall&)> effect;  // what the program does to the world
  // What the tape utility (a call with RESTORE) does before `effect`: DoorRun's restores the file
  // at the catalogue's size unless one is there already.
  std::function<void(const ProgramCall&)> restores;
  // The wait status a program that ran ends with (0 unless told).
  std::function<int(const ProgramCall&)> wait_status;
  std::function<void()> shell_effect;
  std::optional<std::string> shell_failure;
};

// The clock stands still until the door waits; then it moves to the next scripted event or the
// wait's end. Replies are typed once the caller's (or the sysop's) screen shows their cue.
class FakeWaiter : public Waiter {
 public:
  FakeWaiter(FakeClock& clock, FakeConsole& console, FakeOpener& opener)
      : clock_(clock), console_(console), opener_(opener) {}
  void WaitForInput(double until, const LineToCaller* line) override;
  void Sleep(double until) override;
  bool EndRequested() const override { return end_requested; }
  bool end_requested = false;  // as after SIGTERM or SIGHUP to the door
  double Now() const { return clock_.now; }

  void At(double time, std::function<void()> event) { events_.emplace(time, std::move(event)); }
  // Once `cue` appears (after the previous cue) in what the caller received, `bytes` are typed.
  void CallerTypes(std::string cue, std::string bytes);
  // The same on the sysop's screen and keyboard.
  void SysopPresses(std::string cue, std::vector<Key> keys);
  // How long the timeline may run before a test counts the session as stuck.
  double give_up_after = 40 * 86400.0;
  int waits = 0;
  std::function<void()> on_wait;  // called as each wait for input begins

 private:
  bool DeliverCue();
  bool InputWaiting(bool watch_line) const;
  void CheckStuck() const;

  struct Cue {
    bool on_line;
    std::string text;
    std::string bytes;
    std::vector<Key> keys;
  };
  FakeClock& clock_;
  FakeConsole& console_;
  FakeOpener& opener_;
  std::multimap<double, std::function<void()>> events_;
  std::deque<Cue> cues_;
  std::size_t line_seen_ = 0;
  std::size_t screen_seen_ = 0;
  double started_ = -1;
};

std::vector<Key> Keys(std::string_view text);

// How often `needle` stands in `haystack` (overlaps counted).
std::size_t Count(const std::string& haystack, const std::string& needle);

// A new empty folder for scratch files, named from `prefix`. It is made on the machine's RAM disk
// where there is one, so that the door's syncs (the ledger's, a user file's) and its many small
// files wait for no disk; else under /tmp.
std::string MakeScratchFolder(const std::string& prefix);
// Takes away a scratch folder and everything in it.
void RemoveScratchFolder(const std::string& path);

// A board in a scratch folder: the settings, a caller file, the limits file and an empty user
// file, each replaceable before the session starts.
class Board {
 public:
  Board();
  ~Board();
  // The settings and caller file lines every session test starts from, not yet written.
  void StockLines();
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  void Write(const std::string& name, const std::string& content) const;
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  // Sets one line (from 1) of the caller file, written with CR LF.
  void SetCallerLine(int line, const std::string& value);
  void SetSettingsLine(int line, const std::string& value);
  // The settings and the caller file as Save writes them.
  std::string SettingsFile() const;
  std::string CallerFile() const;
  void Save();

  std::string dir;
  std::vector<std::string> settings;  // 16 lines
  std::vector<std::string> callinfo;  // 38 lines
};

// One session of the door over the fakes. The door waits on the scripted waiter, or on `waits`
// when one is given (the fuzz rig's caller, who answers whatever is asked); the runner's programs
// then take no time.
struct DoorRun {
  explicit DoorRun(Board& board, Waiter* waits = nullptr);
  int Run(const std::string& command_line = "");

  Board& board;
  FakeConsole console;
  FakeClock clock;
  FakeOpener opener;
  FakeWaiter waiter{clock, console, opener};
  FakeRunner runner;
  Session session;
  std::string Caller() const { return opener.line->sent; }
};

// What a stream of bytes leaves on an 80 x 25 ANSI screen, read as rows of text (1-based).
std::vector<std::string> RenderRows(const std::string& bytes, int rows = 25);

}  // namespace tardex::testing
