#include "fuzz/support/fuzz_support.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "door/core/records/errors.hpp"
#include "door/ledger/sqlite_ledger.hpp"
#include "platform/file_names.hpp"
#include "platform/write_fully.hpp"
#include "tests/support/session_texts.hpp"

// AddressSanitizer keeps the stack of every allocation and every free, to name them beside a
// finding; a session allocates often, deep in the door's calls, and taking and storing those
// stacks was a good part of each run. Eight frames still reach the door's routine that allocated,
// and the stack of the faulty access itself is shown whole whatever this says. ASAN_OPTIONS, when
// set, has the last word (malloc_context_size=30 for the sanitizer's own depth).
extern "C" const char* __asan_default_options() { return "malloc_context_size=8"; }

namespace tardex::fuzz {

namespace {

// A session longer than this on the fake clock, or with this many waits, never ends.
constexpr double kLongestSession = 3 * 86400.0;
constexpr long long kMostWaits = 5'000'000;
// When nothing has been typed for this long, the sysop presses ESC, as a sysop would who sees a
// chat or the user view left open; ESC answers no line prompt, so the caller's silence still ends
// the session there.
constexpr double kSysopNudge = 60;
// How long the screens stand still before the caller answers: longer than the door lets its
// line settle after a transfer.
constexpr double kThinkingTime = 2;

// The session running now, so that a finding can show where the sysop's screen stood.
const DoorRig* g_running = nullptr;

// Line feeds stay, CR is dropped and other bytes outside printable ASCII become text, so a screen
// full of ESC sequences can't drive the terminal it is shown on: the byte 1B before "[2J" prints
// as \x1b[2J.
std::string Printable(std::string_view text) {
  std::string out;
  for (const unsigned char c : text) {
    if (c == '\n' || (c >= 0x20 && c < 0x7f)) {
      out += static_cast<char>(c);
    } else if (c != '\r') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

struct Scratch {
  Scratch() {
    try {
      path = testing::MakeScratchFolder("tardex-fuzz");
    } catch (const std::exception& e) {
      Finding(e.what());
    }
  }
  ~Scratch() { testing::RemoveScratchFolder(path); }
  std::string path;
};

// Turns the byte after a \x1f in the answers into the key the sysop presses; a byte without a case
// of its own is typed as it is.
Key SysopKey(char c) {
  switch (c) {
    case '2':
      return Key{Key::Kind::F2, 0};
    case '7':
      return Key{Key::Kind::F7, 0};
    case '0':
      return Key{Key::Kind::F10, 0};
    case 'u':
      return Key{Key::Kind::CursorUp, 0};
    case 'd':
      return Key{Key::Kind::CursorDown, 0};
    case 'a':
      return Key{Key::Kind::AltD, 0};
    case 'e':
      return Key::Char('\x1b');
    default:
      return Key::Char(c);
  }
}

// One entry takes three lines: the name padded or cut to 18 columns with its details, an indented
// second line, and a blank one.
std::string AreaEntry(const std::string& name, const std::string& text) {
  std::string first = name;
  first.resize(18, ' ');
  return first + "  12-01-92  1024  " + text + "\r\n    more about " + name + "\r\n\r\n";
}

}  // namespace

// Gives exactly count pieces: missing ones are empty, and the last keeps any further separators as
// content. With count 5, an input with two separators gives three pieces and two empty ones.
std::vector<std::string> Pieces(const std::uint8_t* data, std::size_t size, std::size_t count) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> pieces;
  while (pieces.size() + 1 < count) {
    const auto at = rest.find(kPieceSeparator);
    if (at == std::string_view::npos) break;
    pieces.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + kPieceSeparator.size());
  }
  pieces.emplace_back(rest);
  pieces.resize(count);
  return pieces;
}

// Cuts at LF only, so a CR before it stays in the line: "R\r\nabc" gives "R\r" and leaves "abc".
// Without an LF the whole text is the line and rest ends up empty.
std::string TakeLine(std::string& rest) {
  const auto at = rest.find('\n');
  std::string line = rest.substr(0, at);
  rest.erase(0, at == std::string::npos ? rest.size() : at + 1);
  return line;
}

// Never returns, and callers count on that: WriteFile would go on with a bad descriptor, and
// DoorRig::Run has no status to give after an exception. The screen is shown only while g_running
// is set, that is, during a run.
void Finding(const std::string& what) {
  if (g_running) {
    const std::string& screen = g_running->door.console.screen;
    const std::size_t tail = std::min<std::size_t>(screen.size(), 2000);
    std::fprintf(stderr, "\nThe sysop's screen ended with:\n%s\n",
                 Printable(std::string_view(screen).substr(screen.size() - tail)).c_str());
  }
  std::fprintf(stderr, "\nFINDING: %s\n", what.c_str());
  std::abort();
}

void WriteFile(const std::string& path, std::string_view content) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) Finding("cannot write " + path + ": " + std::strerror(errno));
  if (!WriteFully(fd, content, 0)) Finding("cannot write " + path + ": " + std::strerror(errno));
  ::close(fd);
}

// A file that can't be read gives the same empty string as an empty one, so a session begun
// without a user file passes CheckSession only if there is none, or an empty one, afterwards.
std::string ReadFile(const std::string& path) {
  auto content = ReadWholeFile(path);
  return content ? *content : std::string();
}

void RemoveFile(const std::string& path) { ::unlink(path.c_str()); }

const std::string& ScratchFolder() {
  static Scratch scratch;
  return scratch.path;
}

testing::Board& SharedBoard() {
  static testing::Board board;
  static bool made = false;
  if (!made) {
    // mkdir makes one level at a time, so "restored" has to come before the area folders in it.
    for (const char* dir : {"tape", "protocols", "restored", "restored/area1", "restored/area2",
                            "restored/area3", "restored/area4"})
      ::mkdir(board.Path(dir).c_str(), 0755);
    made = true;
  }
  return board;
}

// Three records of patterned bytes with empty counters.
std::string StockUserFile() { return testing::PatternedUserFile(3, {1, 2, 3}); }

namespace {

// An empty ledger as the door makes it on a new board, made once: a session's downloads are
// taken back by putting these bytes back, not by making the ledger anew.
std::string EmptyLedger() {
  const std::string path = ScratchFolder() + "/" + kLedgerName;
  try {
    SqliteLedger made(path);
  } catch (const RunError& e) {
    Finding("cannot make an empty ledger: " + e.Detail);
  }
  std::string bytes = ReadFile(path);
  for (const char* end : {"", "-wal", "-shm"}) RemoveFile(path + end);
  return bytes;
}

// The usual board's lines and files, set out once for the process.
struct StockBoard {
  explicit StockBoard(testing::Board& board) {
    board.StockLines();
    settings = board.settings;
    callinfo = board.callinfo;
    SettingsLine(13) = "Games,10," + board.Path("restored/area1") + ",1";
    SettingsLine(14) = "Utilities,20," + board.Path("restored/area2") + ",2";
    SettingsLine(15) = "\"Pictures, large\",20," + board.Path("restored/area3") + ",3";
    SettingsLine(16) = "Sysop Only,100," + board.Path("restored/area4") + ",4";
    callinfo[kKbAllowed - 1] = "4000";
    using testing::CatalogueLine;
    files["test.txt"] = "users.dat\r\n10,0,0,5\r\n20,0,0,3\r\n100,0,0,99\r\n";
    files["users.dat"] = StockUserFile();
    files["TLIST1.TXT"] = CatalogueLine("DEMO", "ZIP", "1048576") + CatalogueLine("SMALL", "TXT", "5000") +
                          CatalogueLine("EMPTY", "DAT", "0") + CatalogueLine("../../et", "c", "100") +
                          CatalogueLine(".", "", "100") + CatalogueLine("..", "", "100") +
                          CatalogueLine("a/b", "c", "100") + CatalogueLine("..\\..\\x", "y", "100") +
                          CatalogueLine("\x1b[2J", "\x1b]0", "100") + CatalogueLine("BIG", "ZIP", "9000000");
    files["TLIST2.TXT"] = CatalogueLine("TOOLS", "ZIP", "20000") + CatalogueLine("small", "txt", "77");
    files["TLIST3.TXT"] = CatalogueLine("PIC", "GIF", "3000");
    files["TLIST4.TXT"] = CatalogueLine("SECRET", "ZIP", "100");
    for (int k = 1; k <= 4; ++k) {
      std::string list;
      for (int i = 0; i < 4 * k; ++i) list += AreaEntry("FILE" + std::to_string(i) + ".ZIP", "A file of area");
      files["AREA" + std::to_string(k) + ".LST"] = list;
    }
    files["COM3.DEF"] = "1004\r\n1006\r\n";
    files["COM4.DEF"] = "748\r\n750\r\n";
    files[kLedgerName] = EmptyLedger();
    // What a session leaves.
    for (const char* left : {"tardex.err", "protocols/transfer.bad", "tardex.db-wal", "tardex.db-shm"})
      files[left] = std::nullopt;
  }
  std::string& SettingsLine(int line) { return settings.at(line - 1); }

  std::vector<std::string> settings, callinfo;
  std::map<std::string, std::optional<std::string>> files;
};

// What Lay last wrote of each file, so that a file the door only reads is written again only
// when an input wants it otherwise; none: Lay removed it.
std::map<std::string, std::optional<std::string>> g_laid;

// The files a session writes (the caller's counters, the ledger's rows): Lay looks at what
// stands in them, not at what it last wrote there.
bool WrittenBySessions(const std::string& name) { return name == "users.dat" || name == kLedgerName; }

// Made at the first use, for every board after it.
const StockBoard& Stock(testing::Board& board) {
  static const StockBoard stock(board);
  return stock;
}

}  // namespace

UsualBoard::UsualBoard(testing::Board& board) : board(board) {
  const StockBoard& stock = Stock(board);
  board.settings = stock.settings;
  board.callinfo = stock.callinfo;
}

// Lines count from 1, and a line past the end makes the list longer. Assign through the reference
// at once, since a later call that grows the list can leave it dangling.
std::string& UsualBoard::CallerLine(int line) {
  if (static_cast<int>(board.callinfo.size()) < line) board.callinfo.resize(line);
  return board.callinfo[line - 1];
}

std::string& UsualBoard::SettingsLine(int line) { return board.settings.at(line - 1); }

// The board is laid once for the process; after that only what the last session or input
// changed is put back. A file that must not be there is removed whatever Lay knows, since a
// session may have made it.
void UsualBoard::Lay() {
  files.try_emplace("tardex.cfg", board.SettingsFile());
  files.try_emplace("CALLINFO.BBS", board.CallerFile());
  auto lay = [&](const std::string& name, const std::optional<std::string>& content) {
    const std::string path = board.Path(name);
    if (!content) {
      RemoveFile(path);
      g_laid[name] = std::nullopt;
      return;
    }
    // What a session writes is read back; the rest is known by what was last written.
    if (WrittenBySessions(name)) {
      if (ReadWholeFile(path) != content) WriteFile(path, *content);
      return;
    }
    const auto laid = g_laid.find(name);
    if (laid != g_laid.end() && laid->second == content) return;
    WriteFile(path, *content);
    g_laid[name] = content;
  };
  for (const auto& [name, content] : Stock(board).files)
    if (files.find(name) == files.end()) lay(name, content);
  for (const auto& [name, content] : files) lay(name, content);
}

// The clock never goes back; a deadline already past leaves it where it is, and the count of waits
// then catches a door that spins.
void AnswerWaiter::MoveClock(double until) {
  testing::FakeClock& clock = rig_.door.clock;
  if (until > clock.now) clock.now = until;
}

bool AnswerWaiter::TypeNextAnswer(bool line_watched) {
  const Session& s = rig_.door.session;
  const bool from_keyboard = s.Values.Run.LocalMode || !s.Devices.Line;
  // Like a person, the rig answers what it has been shown, once the screens have stood still for
  // a moment: not a line that is only settling, not a screen half drawn.
  const double now = rig_.door.clock.now;
  const std::size_t shown = rig_.door.console.screen.size() + rig_.door.opener.line->sent.size();
  if (shown != last_shown_) {
    last_shown_ = shown;
    quiet_since_ = now;
  }
  const bool settled = now - quiet_since_ >= kThinkingTime;
  if (next < answers.size() && shown != shown_at_last_answer_ && settled) {
    if (answers[next] == '\x1f') {
      const char c = next + 1 < answers.size() ? answers[next + 1] : 'e';
      next += 2;
      if (c == 'w') {
        // The caller stays on the line and says nothing more: the door's own timers end the call.
        waits_out_ = true;
        next = answers.size();
        return false;
      }
      rig_.door.console.keys.push_back(SysopKey(c));
      return Typed(shown);
    }
    // Bytes on a line nobody is watching would wake nobody: they wait for a wait that watches.
    if (from_keyboard || line_watched) {
      std::size_t end = answers.find_first_of("\r\x1f", next);
      if (end == std::string::npos)
        end = answers.size();
      else if (answers[end] == '\r')
        ++end;
      for (std::size_t i = next; i < end; ++i) {
        if (from_keyboard)
          rig_.door.console.keys.push_back(Key::Char(answers[i]));
        else
          rig_.door.opener.line->incoming.push_back(answers[i]);
      }
      next = end;
      return Typed(shown);
    }
  }
  // Everything said, the caller hangs up once the screens stand still; at the board's own
  // keyboard the sysop sends the caller back to the board (F10) instead.
  if (next >= answers.size() && settled && !waits_out_ && !hung_up_) {
    hung_up_ = true;
    if (!from_keyboard) {
      rig_.door.opener.line->carrier = false;
      return false;
    }
    rig_.door.console.keys.push_back(Key{Key::Kind::F10, 0});
    return Typed(shown);
  }
  // The caller has nothing to say that the door would read: the sysop closes what only the sysop
  // can close (a chat, the user view, a prompt of the sysop's own).
  if (now - last_typed_ < kSysopNudge) return false;
  rig_.door.console.keys.push_back(Key::Char('\x1b'));
  return Typed(shown);
}

// Keeps the amount shown before the answer was read, so even its echo counts as something new to
// answer.
bool AnswerWaiter::Typed(std::size_t shown) {
  shown_at_last_answer_ = shown;
  last_typed_ = rig_.door.clock.now;
  return true;
}

void AnswerWaiter::WaitForInput(double until, const LineToCaller* line) {
  // A negative start marks the first wait; setting last_typed_ with it keeps the sysop's nudge
  // from coming before a full minute has passed.
  if (started_ < 0) started_ = last_typed_ = rig_.door.clock.now;
  if (++waits > kMostWaits) Finding("the door keeps waiting without the clock moving on");
  if (rig_.door.clock.now - started_ > kLongestSession) Finding("the session never ends");
  const bool line_watched = line != nullptr;
  // Input not yet read goes first: the door returns to it with the clock unmoved. Bytes on a line
  // this wait doesn't watch don't count, or the wait would come back over and over with nothing to
  // read.
  if (!rig_.door.console.keys.empty() || (line_watched && !rig_.door.opener.line->incoming.empty())) return;
  if (TypeNextAnswer(line_watched)) return;
  MoveClock(until);
}

void AnswerWaiter::Sleep(double until) {
  if (++waits > kMostWaits) Finding("the door keeps waiting without the clock moving on");
  MoveClock(until);
}

DoorRig::DoorRig(testing::Board& board) : door(board, &waiter) {
  // Every port has a device, so no search of the machine's serial ports is needed.
  door.session.Devices.Env = [](const std::string& name) {
    // rfind from position 0 tests for a prefix: TARDEX_COM3 gives /dev/null, while other names
    // read as empty, so the machine's own environment stays out.
    return name.rfind("TARDEX_COM", 0) == 0 ? std::string("/dev/null") : std::string();
  };
}

int DoorRig::Run(std::string answers, const std::string& command_line) {
  waiter.answers = std::move(answers);
  user_file_before_ = ReadFile(door.board.Path("users.dat"));
  g_running = this;
  try {
    const int status = door.Run(command_line);
    g_running = nullptr;
    // To see what a seed does: the programs the door ran and where the sysop's screen ended.
    if (std::getenv("TARDEX_FUZZ_SHOW")) {
      for (const ProgramCall& call : door.runner.calls) {
        std::string line = "ran:";
        for (const auto& arg : call.Argv) line += " " + arg;
        std::fprintf(stderr, "%s\n", Printable(line).c_str());
      }
      const std::string& screen = door.console.screen;
      const std::size_t tail = std::min<std::size_t>(screen.size(), 600);
      std::fprintf(stderr, "screen: %s\n\n",
                   Printable(std::string_view(screen).substr(screen.size() - tail)).c_str());
    }
    return status;
  } catch (const std::exception& e) {
    Finding(std::string("the session ended by an exception: ") + e.what());
  }
}

void DoorRig::CheckSession() const {
  const testing::Board& board = door.board;
  const std::string after = ReadFile(board.Path("users.dat"));
  if (after.size() != user_file_before_.size())
    Finding("the user file changed its length from " + std::to_string(user_file_before_.size()) + " to " +
            std::to_string(after.size()));
  std::vector<std::string> folders;
  for (int k = 1; k <= 4; ++k)
    folders.push_back(ResolvePath(board.dir, door.session.Values.Settings.Areas[k].RestorePath));
  auto check = [&](const std::string& path) {
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
    const std::string leaf = slash == std::string::npos ? path : path.substr(slash + 1);
    bool inside = false;
    for (const auto& f : folders) inside = inside || folder == f;
    if (!inside || leaf.empty() || leaf == "." || leaf == ".." || leaf.find('\\') != std::string::npos)
      Finding("a restore or send names " + path + ", outside every area's restore folder");
  };
  for (const ProgramCall& call : door.runner.calls) {
    if (call.Argv.size() >= 3 && call.Argv[1] == "RESTORE") check(call.Argv[2]);
    if (call.Argv.size() == 4 && call.Argv[1] != "RESTORE") check(call.Argv[3]);
  }
}

}  // namespace tardex::fuzz
