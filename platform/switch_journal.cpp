#include "platform/switch_journal.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/file_names.hpp"
#include "platform/write_fully.hpp"

namespace tardex {

namespace {

constexpr char kJournal[] = "/.tardex-journal";

// Names in the journal, one a line: a tab, a line end and "%" written as %XX.
std::string Escaped(const std::string& name) {
  std::string out;
  for (const char c : name) {
    if (c == '\t' || c == '\n' || c == '%') {
      static const char hex[] = "0123456789ABCDEF";
      out += '%';
      out += hex[(static_cast<unsigned char>(c) >> 4) & 15];
      out += hex[static_cast<unsigned char>(c) & 15];
    } else {
      out += c;
    }
  }
  return out;
}

std::string Unescaped(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(std::strtol(text.substr(i + 1, 2).c_str(), nullptr, 16));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

struct Journal {
  std::string Lock;
  std::vector<std::string> Copies;  // every folder's copy of the journal
  std::vector<Switch> Renames;
};

std::string JournalText(const Journal& journal) {
  std::string text = "tardex switch journal\nL\t" + Escaped(journal.Lock) + "\n";
  for (const std::string& copy : journal.Copies) text += "J\t" + Escaped(copy) + "\n";
  for (const Switch& s : journal.Renames) text += "R\t" + Escaped(s.From) + "\t" + Escaped(s.To) + "\n";
  return text + "E\n";  // a journal without its end was never in place
}

std::optional<Journal> ParseJournal(const std::string& text) {
  Journal journal;
  bool ended = false;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    const std::string line = text.substr(at, end - at);
    at = end + 1;
    const std::size_t tab = line.find('\t');
    const std::string rest = tab == std::string::npos ? "" : line.substr(tab + 1);
    if (line == "E")
      ended = true;
    else if (line.rfind("L\t", 0) == 0)
      journal.Lock = Unescaped(rest);
    else if (line.rfind("J\t", 0) == 0)
      journal.Copies.push_back(Unescaped(rest));
    else if (line.rfind("R\t", 0) == 0) {
      const std::size_t second = rest.find('\t');
      if (second == std::string::npos) return std::nullopt;
      journal.Renames.push_back({Unescaped(rest.substr(0, second)), Unescaped(rest.substr(second + 1))});
    }
  }
  if (!ended || journal.Lock.empty()) return std::nullopt;
  return journal;
}

bool SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// The lock on the folder itself, held until the descriptor is closed: it needs no file of its
// own, and a reader that may not write there can hold it too.
int Lock(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return -1;
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno == EINTR) continue;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

// The journal in place in `folder`, whole and synced, before any rename.
bool PlaceJournal(const std::string& folder, const std::string& text) {
  std::string name = folder + "/.tardex-index-XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = WriteFully(fd, text, -1) && ::fsync(fd) == 0;
  int saved = errno;
  if (::close(fd) != 0 && ok) ok = false, saved = errno;
  if (ok && ::rename(name.c_str(), (folder + kJournal).c_str()) != 0) ok = false, saved = errno;
  if (!ok) {
    ::unlink(name.c_str());
    errno = saved;
    return false;
  }
  return SyncFolder(folder);
}

// For the tests of a switch cut short: TARDEX_SWITCH_KILL_AT=N ends the program by SIGKILL at its
// Nth step (a journal placed or a file renamed, counted from 1).
void Step() {
  static const char* const at = std::getenv("TARDEX_SWITCH_KILL_AT");
  static long steps = 0;
  if (at && ++steps == std::strtol(at, nullptr, 10)) ::kill(::getpid(), SIGKILL);
}

// The renames made (those made before are not there to make) and the journals taken away.
bool RollForward(const Journal& journal, std::string& error) {
  std::vector<std::string> folders;
  for (const Switch& s : journal.Renames) {
    Step();
    if (::rename(s.From.c_str(), s.To.c_str()) != 0 && errno != ENOENT) {
      error = s.To + ": " + std::strerror(errno);
      return false;
    }
    folders.push_back(FolderOf(s.To));
  }
  std::sort(folders.begin(), folders.end());
  folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
  for (const std::string& folder : folders)
    if (!SyncFolder(folder)) {
      error = folder + ": " + std::strerror(errno);
      return false;
    }
  for (const std::string& copy : journal.Copies) {
    if (::unlink(copy.c_str()) != 0 && errno != ENOENT) {
      error = copy + ": " + std::strerror(errno);
      return false;
    }
    SyncFolder(FolderOf(copy));
  }
  return true;
}

// The journal names files from the root: whoever finishes it may stand in another folder.
std::optional<std::string> FromRoot(const std::string& path) {
  char* folder = ::realpath(FolderOf(path).c_str(), nullptr);
  if (!folder) return std::nullopt;
  std::string full = folder;
  std::free(folder);
  return (full == "/" ? "" : full) + "/" + BaseName(path);
}

}  // namespace

bool SwitchTogether(const std::vector<Switch>& given, std::string& error) {
  if (given.empty()) return true;
  std::vector<Switch> renames;
  for (const Switch& s : given) {
    const auto from = FromRoot(s.From), to = FromRoot(s.To);
    if (!from || !to) {
      error = (from ? s.To : s.From) + ": " + std::strerror(errno);
      return false;
    }
    renames.push_back({*from, *to});
  }
  Journal journal;
  journal.Lock = FolderOf(renames.front().To);
  std::vector<std::string> folders;
  for (const Switch& s : renames) {
    const std::string folder = FolderOf(s.To);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  for (const std::string& folder : folders) journal.Copies.push_back(folder + kJournal);
  journal.Renames = renames;
  const int lock = Lock(journal.Lock);
  if (lock < 0) {
    error = journal.Lock + ": " + std::strerror(errno);
    return false;
  }
  const std::string text = JournalText(journal);
  for (std::size_t i = 0; i < folders.size(); ++i) {
    Step();
    if (!PlaceJournal(folders[i], text)) {
      error = folders[i] + kJournal + ": " + std::strerror(errno);
      // The copies placed so far name renames not begun: taken away, nothing has switched.
      for (std::size_t k = 0; k < i; ++k) ::unlink(journal.Copies[k].c_str());
      ::close(lock);
      return false;
    }
  }
  const bool ok = RollForward(journal, error);
  ::close(lock);
  return ok;
}

bool SettleSwitch(const std::string& folder, std::string& error) {
  const std::string path = folder + kJournal;
  auto content = ReadWholeFile(path);
  // No journal: a switch in progress may still be making one, so the lock is waited for where
  // there is one to wait for.
  std::string lock_path = folder;
  std::optional<Journal> journal;
  if (content) {
    journal = ParseJournal(*content);
    if (journal) lock_path = journal->Lock;
  }
  const int lock = Lock(lock_path);
  if (lock < 0) {
    if (!content) return true;  // no folder to lock, and so no journal in it
    error = lock_path + ": " + std::strerror(errno);
    return false;
  }
  content = ReadWholeFile(path);  // what is there now that no one switches
  bool ok = true;
  if (content) {
    journal = ParseJournal(*content);
    if (!journal) {
      error = path + ": not a whole journal";
      ok = false;
    } else if (!RollForward(*journal, error)) {
      error = "a switch of the lists and map that tardex-index did not finish (" + path + "): " + error;
      ok = false;
    }
  }
  ::close(lock);
  return ok;
}

}  // namespace tardex
