/*
 * Runs a whole door session inside one process, with scripted replies and a clock that moves only
 * when something waits. DoorRun wires the fakes to a Session. As the door waits, FakeWaiter types
 * the next reply into the console's keys or the line's incoming bytes, or moves the clock on to
 * the next event. The lines that one FakeOpener opens share a single FakeLineState, so a test can
 * watch the caller's side after the door has let its line go. Board supplies the files the session
 * reads from a scratch folder that goes when the Board does, and RenderRows turns the recorded
 * bytes back into rows of text.
 */
#include "tests/support/fakes.hpp"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "door/catalogue/catalogue_search.hpp"
#include "door/core/startup/settings.hpp"
#include "door/flow/session_flow.hpp"
#include "formats/numeric_value.hpp"
#include "platform/console.hpp"
#include "platform/line_hand_off.hpp"

namespace tardex::testing {

void FakeConsole::WriteOutside(std::string_view bytes) { screen += LocalOutsideText(bytes, false); }

std::optional<Key> FakeConsole::ReadKey() {
  if (keys.empty()) return std::nullopt;
  const Key key = keys.front();
  keys.pop_front();
  return key;
}

// A closed line reads as an empty one, even if bytes are still queued in the shared state.
std::optional<char> FakeLine::ReadByte() {
  if (state_->closed || state_->incoming.empty()) return std::nullopt;
  const char c = state_->incoming.front();
  state_->incoming.pop_front();
  return c;
}

// Takes at most 4096 bytes from the front and leaves the rest for the next call: with 5000
// waiting, the first call returns 4096 and the second 904.
std::string FakeLine::ReadBlock() {
  if (state_->closed) return {};
  const std::size_t size = std::min<std::size_t>(state_->incoming.size(), 4096);
  std::string block(state_->incoming.begin(), state_->incoming.begin() + static_cast<std::ptrdiff_t>(size));
  state_->incoming.erase(state_->incoming.begin(),
                         state_->incoming.begin() + static_cast<std::ptrdiff_t>(size));
  return block;
}

namespace {

// Shares the line's state rather than pointing at the line, so the end of a transfer can still be
// counted if the line object is already gone.
class FakeHandOff final : public DescriptorHandOff {
 public:
  explicit FakeHandOff(std::shared_ptr<FakeLineState> state)
      : DescriptorHandOff(::open("/dev/null", O_RDWR | O_CLOEXEC)), state_(std::move(state)) {}
  void Ended(bool zmodem) override {
    DescriptorHandOff::Ended(zmodem);
    ++state_->transfers_ended;
  }

 private:
  std::shared_ptr<FakeLineState> state_;
};

}  // namespace

// Only a hand-off that is granted counts in opened_for_programs; a closed or refusing line gives
// null and leaves the count alone.
std::unique_ptr<LineHandOff> FakeLine::HandOff() {
  if (state_->closed || state_->refuses_programs) return nullptr;
  ++state_->opened_for_programs;
  return std::make_unique<FakeHandOff>(state_);
}

std::unique_ptr<LineToCaller> FakeOpener::Open(const SerialRequest& request, std::string& error,
                                               bool& bad_request) {
  // Recorded before the failure check, so a test also sees the requests that were refused.
  requests.push_back(request);
  bad_request = false;
  if (fail) {
    error = "Input/output error";
    return nullptr;
  }
  // The new line takes on the shared state as it stands: after a Close, a line opened again from
  // the same opener is closed too until a test resets the state.
  return std::make_unique<FakeLine>(line);
}

std::unique_ptr<LineToCaller> FakeOpener::OpenConnection(const ConnectionRequest& request,
                                                         std::string& error) {
  connections.push_back(request);
  if (fail) {
    error = "Bad file descriptor";
    return nullptr;
  }
  return std::make_unique<FakeLine>(line);
}

ClockReading FakeClock::WallTime() {
  // Seconds since midnight, wrapped at each day: 53130 gives 14:45:30, and so does 53130 + 86400.
  const int t = static_cast<int>(static_cast<long long>(now) % 86400);
  return {2026, 12, 22, t / 3600, t / 60 % 60, t % 60};
}

// Plays a program in a fixed order: its time passes, then the restore, then the effect, then the
// wait status. A call that was cut short skips the restore and the effect but still reports a
// status.
std::optional<std::string> FakeRunner::Run(const ProgramCall& call) {
  calls.push_back(call);
  const double seconds = lasts ? lasts(call) : 0;
  bool cut = false;
  // Whole seconds only, so a program lasting 2.5 takes three steps. The watch is asked after each
  // step, the last included, so an end requested in the final second still cuts the program.
  // Without a waiter no time passes and nothing can cut it.
  for (double done = 0; done < seconds && waiter && !cut; done += 1) {
    waiter->Sleep(waiter->Now() + 1);
    cut = (waiter->EndRequested()) || (call.KeepRunning && !call.KeepRunning());
  }
  cut_short.push_back(cut);
  // More than two arguments are required because the paths to restore begin at the third.
  const bool restore = call.Argv.size() > 2 && call.Argv[1] == "RESTORE";
  if (!cut && restore && restores) restores(call);
  if (!cut && effect) effect(call);
  if (call.WaitStatus) *call.WaitStatus = wait_status ? wait_status(call) : 0;
  return std::nullopt;
}

namespace {

// The tape gives each file its catalogue size: the first catalogue of the board that holds the
// name says it. A file already there is kept, as NO.TXT answers the tape's question.
void RestoreOneAtCatalogueSize(const Board& board, const std::string& path) {
  if (::access(path.c_str(), F_OK) == 0) return;
  const std::string name = path.substr(path.rfind('/') + 1);
  // Catalogues are tried from 1 to 4 and a missing one is skipped. A name found in both 2 and 3
  // gets the size given in 2; a name found in none creates no file.
  for (int n = 1; n <= 4; ++n) {
    if (!board.Exists(CatalogueFile(n))) continue;
    const auto match = SearchCatalogue(board.Path(CatalogueFile(n)), name);
    if (!match) continue;
    const std::int64_t size = WholeValue(match->SizeText);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    // Stretching the empty file gives it the right length without writing its contents. A size of
    // zero or less leaves it empty; if the stretch fails the file is removed, so no file of the
    // wrong size stays behind.
    const bool sized = size <= 0 || ::ftruncate(fd, size) == 0;
    ::close(fd);
    if (!sized) ::unlink(path.c_str());
    return;
  }
}

// Every path of the call, up to its /V=VOLUME.
void RestoreAtCatalogueSize(const Board& board, const ProgramCall& call) {
  for (std::size_t i = 2; i < call.Argv.size() && call.Argv[i].rfind("/V=", 0) != 0; ++i)
    RestoreOneAtCatalogueSize(board, call.Argv[i]);
}

}  // namespace

std::optional<std::string> FakeRunner::RunShell() {
  ++shells;
  // A set failure replaces the shell's effect, though the attempt has already been counted.
  if (shell_failure) return shell_failure;
  if (shell_effect) shell_effect();
  return std::nullopt;
}

// Caller and sysop cues wait in one queue and only the front one is looked for, so a sysop cue
// queued behind a caller cue cannot fire before it.
void FakeWaiter::CallerTypes(std::string cue, std::string bytes) {
  cues_.push_back(Cue{true, std::move(cue), std::move(bytes), {}});
}

void FakeWaiter::SysopPresses(std::string cue, std::vector<Key> keys) {
  cues_.push_back(Cue{false, std::move(cue), "", std::move(keys)});
}

// Like poll(): bytes waiting on the line wake the door only when it watches the line.
bool FakeWaiter::InputWaiting(bool watch_line) const {
  return !console_.keys.empty() || (watch_line && !opener_.line->incoming.empty());
}

bool FakeWaiter::DeliverCue() {
  if (cues_.empty()) return false;
  Cue& cue = cues_.front();
  const std::string& seen = cue.on_line ? opener_.line->sent : console_.screen;
  std::size_t& from = cue.on_line ? line_seen_ : screen_seen_;
  // The search starts where the last matched cue on the same screen ended, so one appearance of a
  // prompt cannot answer two cues with the same text. The line and the console each keep their own
  // position.
  const auto at = seen.find(cue.text, from);
  if (at == std::string::npos) return false;
  from = at + cue.text.size();
  if (cue.on_line)
    for (char c : cue.bytes) opener_.line->incoming.push_back(c);
  else
    for (const Key& k : cue.keys) console_.keys.push_back(k);
  cues_.pop_front();
  return true;
}

void FakeWaiter::CheckStuck() const {
  // The limit counts from the first wait or sleep, not from the clock's starting value.
  if (clock_.now - started_ > give_up_after) throw std::runtime_error("the session never ended");
}

// Does at most one thing per call, then returns so the door can react. Input already waiting comes
// first, so the next reply is not typed until the earlier one is read; then a cue, then one due
// event, and only then does the clock run to `until`. Input and cues take no fake time.
void FakeWaiter::WaitForInput(double until, const LineToCaller* line) {
  ++waits;
  if (on_wait) on_wait();
  if (started_ < 0) started_ = clock_.now;
  CheckStuck();
  if (InputWaiting(line != nullptr) || DeliverCue()) return;
  auto next = events_.begin();
  if (next != events_.end() && next->first <= until) {
    // An event set for a moment already past runs now; the clock never goes back for it.
    if (next->first > clock_.now) clock_.now = next->first;
    // Taken out of the map before it runs, so an event that schedules others, waits itself or
    // throws is not run a second time.
    auto event = std::move(next->second);
    events_.erase(next);
    event();
    return;
  }
  if (until > clock_.now) clock_.now = until;
}

// Unlike WaitForInput, this runs all events due by `until`, including those that an event adds on
// the way, and delivers no cues.
void FakeWaiter::Sleep(double until) {
  if (started_ < 0) started_ = clock_.now;
  while (!events_.empty() && events_.begin()->first <= until) {
    auto next = events_.begin();
    if (next->first > clock_.now) clock_.now = next->first;
    auto event = std::move(next->second);
    events_.erase(next);
    event();
  }
  if (until > clock_.now) clock_.now = until;
}

std::vector<Key> Keys(std::string_view text) {
  std::vector<Key> keys;
  for (char c : text) keys.push_back(Key::Char(c));
  return keys;
}

std::size_t Count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (auto at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

namespace {

// Debian mounts a RAM disk here; a machine without one (or one the tests may not write) has
// its scratch folders under /tmp.
constexpr const char* kRamDisk = "/dev/shm";

// remove() takes both files and empty folders; a result other than zero stops the walk.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }

}  // namespace

std::string MakeScratchFolder(const std::string& prefix) {
  struct stat st;
  const bool ram = ::stat(kRamDisk, &st) == 0 && S_ISDIR(st.st_mode) && ::access(kRamDisk, W_OK) == 0;
  std::string pattern = std::string(ram ? kRamDisk : "/tmp") + "/" + prefix + "-XXXXXX";
  // mkdtemp writes the unique name over the X's in place, so `pattern` holds the real folder
  // afterwards.
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make " + pattern + ": " + std::strerror(errno));
  return pattern;
}

// The walk visits contents before their folder, since only an empty folder can be removed, and
// does not follow symbolic links, so what they point to stays.
void RemoveScratchFolder(const std::string& path) {
  ::nftw(path.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

Board::Board() {
  // The folder must exist before StockLines, which writes its path into the settings.
  dir = MakeScratchFolder("tardex-board");
  StockLines();
  Write("test.txt", "users.dat\r\n10,0,0,5\r\n20,0,0,5\r\n100,0,0,99\r\n");
  Write("users.dat", "");
  Save();
}

void Board::StockLines() {
  settings = {"Demo Board",
              ".",
              "unused 3",
              "unused 4",
              "unused 5",
              "Sam",
              "Sysop",
              "NO",
              dir + "/tape",
              dir + "/protocols",
              dir,
              "WILDCAT",
              "Games,10,C:\\GAMES,1",
              "Utilities,20,C:\\UTILS,2",
              "Pictures,50,C:\\PICS,3",
              "Sysop Only,100,C:\\SYSOP,4"};
  callinfo.assign(38, "0");
  // The constants are line numbers counted from 1, hence the subtraction.
  callinfo[kCallerName - 1] = "JOHN CALLER";
  callinfo[kSpeedCode - 1] = "0";
  callinfo[kLocation - 1] = "SPRINGFIELD";
  callinfo[kSecurityLevel - 1] = "20";
  callinfo[kMinutesLeft - 1] = "60";
  callinfo[kGraphicsMode - 1] = "COLOR";
  callinfo[kPassword - 1] = "SECRET";
  callinfo[kUserNumber - 1] = "2";
  callinfo[kDownloadsToday - 1] = "0";
  callinfo[kDownloadsAllowed - 1] = "10";
  callinfo[kDownloadedToday - 1] = "0";
  callinfo[kKbAllowed - 1] = "1000";
  callinfo[kDataBits - 1] = "8";
  callinfo[kLoginType - 1] = "REMOTE";
  callinfo[kComPort - 1] = "COM1";
  callinfo[kLineSpeed - 1] = "2400";
}

Board::~Board() { RemoveScratchFolder(dir); }

void Board::Write(const std::string& name, const std::string& content) const {
  std::ofstream(Path(name), std::ios::binary) << content;
}

std::string Board::Read(const std::string& name) const {
  std::ifstream in(Path(name), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool Board::Exists(const std::string& name) const { return ::access(Path(name).c_str(), F_OK) == 0; }

void Board::SetCallerLine(int line, const std::string& value) {
  // A line past the end lengthens the file, with empty lines filling the gap.
  if (static_cast<int>(callinfo.size()) < line) callinfo.resize(line);
  callinfo[line - 1] = value;
  Save();
}

void Board::SetSettingsLine(int line, const std::string& value) {
  // The line must be one of those already there, counted from 1; the settings do not grow.
  settings[line - 1] = value;
  Save();
}

std::string Board::SettingsFile() const {
  std::string cfg;
  for (const auto& l : settings) cfg += l + "\r\n";
  return cfg;
}

std::string Board::CallerFile() const {
  std::string info;
  for (const auto& l : callinfo) info += l + "\r\n";
  return info;
}

// Rewrites both files from the line lists, so anything a test put into them directly with Write is
// lost at the next Save or Set call.
void Board::Save() {
  Write("tardex.cfg", SettingsFile());
  Write("CALLINFO.BBS", CallerFile());
}

DoorRun::DoorRun(Board& board, Waiter* waits)
    : board(board), session(console, clock, waits ? *waits : waiter, runner, opener) {
  session.State.CurrentDir = board.dir;
  if (!waits) runner.waiter = &waiter;
  // Holds the board by reference, so the board must outlive the run.
  runner.restores = [&board](const ProgramCall& call) { RestoreAtCatalogueSize(board, call); };
}

int DoorRun::Run(const std::string& command_line) { return RunDoor(session, command_line); }

std::vector<std::string> RenderRows(const std::string& bytes, int rows) {
  // Row 0 is a spare so that rows can be indexed from 1; columns are shifted by one when a
  // character is stored.
  std::vector<std::string> screen(rows + 1, std::string(80, ' '));
  int row = 1, col = 1, saved_row = 1, saved_col = 1;
  // The scroll region (ESC [ top ; bottom r): a line feed on its bottom row scrolls it alone, as
  // the sysop's text window above the status line does.
  int top = 1, bottom = rows;
  auto line_feed = [&] {
    if (row == bottom) {
      // With a region of 1 to 24, erasing row 1 moves rows 2 to 25 up one, and the blank row
      // inserted at 24 pushes the old row 25 back into place, so the status line stays put.
      screen.erase(screen.begin() + top);
      screen.insert(screen.begin() + bottom, std::string(80, ' '));
    } else if (row < rows) {
      ++row;
    }
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t j = i + 2;
      std::string params;
      while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';' || bytes[j] == '?'))
        params += bytes[j++];
      // A sequence cut off by the end of the bytes draws nothing and ends the reading.
      if (j >= bytes.size()) break;
      const char final = bytes[j];
      const int n = params.empty() || params[0] == '?' ? 0 : std::atoi(params.c_str());
      const auto semi = params.find(';');
      const int second = semi == std::string::npos ? 0 : std::atoi(params.c_str() + semi + 1);
      if (final == 'H') {
        row = n == 0 ? 1 : n;
        col = second == 0 ? 1 : second;
      } else if (final == 'C') {
        col += n == 0 ? 1 : n;
      } else if (final == 'J' && n == 2) {
        // Clears the text but leaves the cursor where it was.
        for (auto& r : screen) r.assign(80, ' ');
      } else if (final == 's') {
        saved_row = row, saved_col = col;
      } else if (final == 'u') {
        row = saved_row, col = saved_col;
      } else if (final == 'G') {
        col = n == 0 ? 1 : n;
      } else if (final == 'r' && (params.empty() || params[0] != '?')) {
        top = n == 0 ? 1 : n;
        bottom = second == 0 ? rows : std::min(second, rows);
        // Setting the region also sends the cursor to the top left corner.
        row = 1, col = 1;
      }
      // The loop's own step then passes the final byte. Sequences not handled above, such as
      // colours, are skipped here without a trace.
      i = j;
      continue;
    }
    if (c == '\x1b') {
      // ESC 7 and ESC 8 keep and bring back the cursor; other two-byte sequences draw nothing.
      if (i + 1 < bytes.size() && bytes[i + 1] == '7') saved_row = row, saved_col = col;
      if (i + 1 < bytes.size() && bytes[i + 1] == '8') row = saved_row, col = saved_col;
      ++i;
      continue;
    }
    if (c == '\r') {
      col = 1;
    } else if (c == '\n') {
      line_feed();
    } else if (c == '\b') {
      if (col > 1) --col;
    } else if (c == '\a') {
    } else {
      // Wrapping waits for the 81st character: a row of exactly 80 followed by CR LF moves down
      // one row, not two.
      if (col > 80) {
        col = 1;
        line_feed();
      }
      // Text sent to a row off the screen is dropped, though the column still advances.
      if (row >= 1 && row <= rows) screen[row][col - 1] = c;
      ++col;
    }
  }
  return screen;
}

}  // namespace tardex::testing
