#pragma once
// What the fuzz targets share: one input cut into the files it stands for, a scratch folder, a
// board to run the door on, a door session over the test fakes whose caller answers every prompt
// from the input, and the checks that must hold after any session.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/core/records/session.hpp"
#include "tests/support/fakes.hpp"

namespace tardex::fuzz {

// Stands between the files of one input (the seed corpora are readable text).
inline constexpr std::string_view kPieceSeparator = "\n~~~~\n";

// The input cut at its first `count` - 1 separators; the last piece keeps the rest. Pieces the
// input does not reach are empty.
std::vector<std::string> Pieces(const std::uint8_t* data, std::size_t size, std::size_t count);

// Takes the text up to the first LF (which is dropped) from the front of `rest`.
std::string TakeLine(std::string& rest);

// A property the code under test broke: says which, then stops the run so that libFuzzer keeps
// the input (and the replay test fails).
[[noreturn]] void Finding(const std::string& what);

void WriteFile(const std::string& path, std::string_view content);
std::string ReadFile(const std::string& path);
void RemoveFile(const std::string& path);

// A folder of this process, made at first use and removed when it ends.
const std::string& ScratchFolder();

// The board every session target runs on, made once; UsualBoard puts back its usual files.
testing::Board& SharedBoard();

// The usual board for one input: settings and caller file as the test board has them, restore
// folders, four catalogues (with names that try to leave their folder), four area lists, a user
// file of three records (the caller is number 2), both port definition files, an empty ledger.
// It is set out in memory; the target changes the lines and files it fuzzes, then Lay removes
// what the last session left and writes only the files that differ from what stands on the
// board: those an input wants otherwise than the last one, and the user file and the ledger when
// a session changed them. A file written past Lay by other means than a session is not seen.
class UsualBoard {
 public:
  explicit UsualBoard(testing::Board& board);
  // A line (from 1) of the caller file or the settings.
  std::string& CallerLine(int line);
  std::string& SettingsLine(int line);
  void Lay();

  testing::Board& board;
  // The files this input wants otherwise than the usual board has them, each by its name in the
  // board's folder; none: the file must not be there. Every other file is the usual board's. The
  // settings and the caller file are written from the board's lines unless they stand here.
  std::map<std::string, std::optional<std::string>> files;
};

// The user file UsualBoard writes.
std::string StockUserFile();

class DoorRig;

// The clock stands still until the door waits. Then, when nothing is there to read and the door
// has shown something new since the last answer and has been quiet for two seconds, the next
// answer is typed (up to and including its CR); else the clock moves on to the wait's end. A byte
// 0x1f and the byte after it are a key the sysop presses instead: "2" F2, "7" F7, "0" F10,
// "u" and "d" the cursor keys, "a" Alt+D, "e" ESC, any other byte that character; but 0x1f "w"
// ends the answers with a caller who stays on the line in silence until the door gives up. When
// the answers run out otherwise, the caller hangs up once the door has been quiet for two
// seconds (at the board's own keyboard the sysop presses F10 then).
class AnswerWaiter : public Waiter {
 public:
  explicit AnswerWaiter(DoorRig& rig) : rig_(rig) {}
  void WaitForInput(double until, const LineToCaller* line) override;
  void Sleep(double until) override;

  std::string answers;
  std::size_t next = 0;
  long long waits = 0;

 private:
  bool TypeNextAnswer(bool line_watched);
  bool Typed(std::size_t shown);
  void MoveClock(double until);

  DoorRig& rig_;
  std::size_t shown_at_last_answer_ = 0;
  std::size_t last_shown_ = 0;
  double quiet_since_ = 0;
  double started_ = -1;
  double last_typed_ = 0;
  bool waits_out_ = false;
  bool hung_up_ = false;
};

// One session of the door over the fakes of the session tests, in the board's folder, with the
// answering caller in place of the scripted one.
class DoorRig {
 public:
  explicit DoorRig(testing::Board& board);
  // Runs the door to its end: a session that does not end is a finding.
  int Run(std::string answers, const std::string& command_line = "");

  // The properties every session keeps: no restore or send names a file outside its area's
  // restore folder, and the user file keeps the length it had when the session began (the door
  // never adds or drops records).
  void CheckSession() const;

  AnswerWaiter waiter{*this};
  testing::DoorRun door;

 private:
  std::string user_file_before_;  // empty when there was none
};

}  // namespace tardex::fuzz
