/*
 * Scripts the replies of whole sessions and builds the board files they use. The scripting helpers
 * only queue cues on the run's waiter; nothing is typed until the session waits. Caller and
 * console go through the same fetch sequence and differ in whose screen and keys are used.
 */
#include "tests/support/session_texts.hpp"

#include <sys/stat.h>

namespace tardex::testing {

void CallerAnswers(DoorRun& run, std::initializer_list<std::string> answers) {
  run.waiter.CallerTypes(kAnyKey, " ");
  for (const auto& a : answers) run.waiter.CallerTypes(kMenuPrompt, a);
}

namespace {

// The file request of each name in turn, `answer` giving each answer at its prompt.
void Fetches(const std::vector<std::string>& names, const std::string& protocol,
             const std::function<void(const std::string&, const std::string&)>& answer) {
  // For two names the last question gets "y" after the first file and "x" after the second.
  for (std::size_t i = 0; i < names.size(); ++i) {
    answer(kFilePrompt, names[i] + "\r");
    answer(kProtocolPrompt, protocol + "\r");
    answer(kReadyToSend, " ");
    answer(kAnotherFile, i + 1 < names.size() ? "y\r" : "x\r");
  }
}

}  // namespace

void CallerFetches(DoorRun& run, const std::vector<std::string>& names, const std::string& protocol) {
  CallerAnswers(run, {"d\r"});
  Fetches(names, protocol,
          [&run](const std::string& cue, const std::string& text) { run.waiter.CallerTypes(cue, text); });
}

void CallerFetches(DoorRun& run, const std::string& name, const std::string& protocol) {
  CallerFetches(run, std::vector<std::string>{name}, protocol);
}

void FetchesAtTheConsole(DoorRun& run, const std::vector<std::string>& names) {
  run.waiter.SysopPresses(kAnyKey, Keys(" "));
  run.waiter.SysopPresses(kMenuPrompt, Keys("d\r"));
  // Keys splits each answer into single key presses, and the cues are sought on the sysop's
  // screen.
  Fetches(names, "z", [&run](const std::string& cue, const std::string& text) {
    run.waiter.SysopPresses(cue, Keys(text));
  });
}

void FetchesAtTheConsole(DoorRun& run, const std::string& name) {
  FetchesAtTheConsole(run, std::vector<std::string>{name});
}

UserRecordBytes RecordOf(const std::string& user_file, int n) {
  UserRecordBytes record{};
  for (std::size_t i = 0; i < record.size(); ++i)
    record[i] = static_cast<unsigned char>(user_file.at((n - 1) * record.size() + i));
  return record;
}

std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::string CatalogueLine(std::string name, std::string ext, const std::string& size) {
  name.resize(8, ' ');
  ext.resize(3, ' ');
  // Names and extensions are cut or padded to 8 and 3 characters. `size` may have at most 11
  // characters, or the unsigned subtraction wraps.
  return name + "." + ext + std::string(11 - size.size(), ' ') + size + "  12-01-92  10:00a\r\n";
}

std::string PatternedUserFile(int records, std::initializer_list<int> cleared) {
  std::string users;
  // Record 1 starts with 11 and record 2 with 139, so neighbours differ; the pattern repeats every
  // 256 bytes, or two records.
  for (int i = 0; i < records * 128; ++i) users += static_cast<char>((i * 37 + 11) & 0xff);
  for (const int record : cleared) {
    // Record 2 starts at 128, so its zeros fall on bytes 217 to 228 and 250 to 251.
    const std::size_t start = static_cast<std::size_t>(record - 1) * 128;
    for (std::size_t at : {89u, 93u, 97u}) users.replace(start + at, 4, std::string(4, '\0'));
    users.replace(start + 122, 2, std::string(2, '\0'));
  }
  return users;
}

bool SetUpDownloads(Board& board, std::initializer_list<const char*> more) {
  // A parent comes before its child, since mkdir makes one level. An existing folder counts as
  // failure, so a second call on the same board returns false.
  std::vector<const char*> folders{"tape", "protocols", "restored", "restored/games"};
  folders.insert(folders.end(), more);
  for (const char* folder : folders)
    if (::mkdir(board.Path(folder).c_str(), 0755) != 0) return false;
  board.SetSettingsLine(13, "Games,10," + board.Path("restored/games") + ",1");
  return true;
}

}  // namespace tardex::testing
