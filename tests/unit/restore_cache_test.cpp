// restore.cfg's lines, and the restore folders kept to its cap: the files sent longest ago go
// first, never one a node holds for sending.
#include "door/download/restore_cache.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "door/core/startup/settings.hpp"
#include "door/download/restore_settings.hpp"
#include "tests/support/fakes.hpp"

namespace tardex::testing {
namespace {

namespace fs = std::filesystem;

TEST(RestoreSettings, EachLineOfTheFile) {
  const std::int64_t K = 1024, M = K * K, G = K * M;
  const struct {
    const char* content;
    std::optional<std::int64_t> cap;
    bool several;
  } cases[] = {
      {"", std::nullopt, false},
      {"# nothing set\r\n\r\n   \t\n", std::nullopt, false},
      {"cap 1000\n", 1000, false},
      {"cap 0\n", 0, false},
      {"CAP 64k\n", 64 * K, false},
      {"Cap 64K\r\n", 64 * K, false},
      {"cap 200m\n", 200 * M, false},
      {"cap\t3G   # three of them\n", 3 * G, false},
      {"  cap   12\t\n", 12, false},
      {"cap 8589934591G\n", 8589934591 * G, false},  // the most the door counts in G
      {"tape several\n", std::nullopt, true},
      {"TAPE Several\ncap 1M\n", M, true},
      {"tape several\ntape one\n", std::nullopt, false},
      {"cap 1K\ncap 2K\n", 2 * K, false},  // the later line stands
      {"cap 5\x1a" "cap 6\n", 5, false},   // a DOS end-of-file mark ends it
  };
  for (const auto& c : cases) {
    std::vector<std::string> faults;
    const RestoreSettings settings = ParseRestoreSettings("restore.cfg", c.content, faults);
    EXPECT_EQ(settings.Cap, c.cap) << c.content;
    EXPECT_EQ(settings.TapeTakesSeveral, c.several) << c.content;
    EXPECT_EQ(faults, std::vector<std::string>{}) << c.content;
  }
}

// A line the door cannot take names the file and the line, and leaves the setting as the lines
// before it had it.
TEST(RestoreSettings, ABadLineIsNamedAndLeftOut) {
  const struct {
    const char* content;
    std::optional<std::int64_t> cap;
    bool several;
    const char* fault;
  } cases[] = {
      {"cap lots\n", std::nullopt, false,
       "restore.cfg line 1: the cap \"lots\" is no size: write bytes, or a number with K, M or G; the line is left out"},
      {"# mine\ncap 10MB\n", std::nullopt, false, "restore.cfg line 2: the cap \"10MB\" is no size"},
      {"cap 10 M\n", std::nullopt, false, "restore.cfg line 1: the cap \"10 M\" is no size"},
      {"cap -5\n", std::nullopt, false, "restore.cfg line 1: the cap \"-5\" is no size"},
      {"cap K\n", std::nullopt, false, "restore.cfg line 1: the cap \"K\" is no size"},
      {"cap\n", std::nullopt, false, "restore.cfg line 1: the cap \"\" is no size"},
      {"cap 1M\ncap 2T\n", 1024 * 1024, false, "restore.cfg line 2: the cap \"2T\" is no size"},
      {"cap 8589934592G\n", std::nullopt, false,
       "restore.cfg line 1: the cap \"8589934592G\" is more bytes than the door can count; the line is left out"},
      {"cap 99999999999999999999\n", std::nullopt, false, "is more bytes than the door can count"},
      {"tape several\ntape maybe\n", std::nullopt, true,
       "restore.cfg line 2: tape \"maybe\" is neither several nor one; the line is left out"},
      {"size 10M\n", std::nullopt, false,
       "restore.cfg line 1: the door knows no setting \"size\" (only cap and tape); the line is left out"},
      {"cap=10M\n", std::nullopt, false, "restore.cfg line 1: the door knows no setting \"cap=10M\""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> faults;
    const RestoreSettings settings = ParseRestoreSettings("restore.cfg", c.content, faults);
    EXPECT_EQ(settings.Cap, c.cap) << c.content;
    EXPECT_EQ(settings.TapeTakesSeveral, c.several) << c.content;
    ASSERT_EQ(faults.size(), 1u) << c.content;
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
  }
}

struct Scratch {
  Scratch() {
    char pattern[] = "/tmp/tardex-restore-XXXXXX";
    dir = ::mkdtemp(pattern) ? pattern : "";
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string Path(const std::string& name) const { return dir + "/" + name; }
  // A file of `bytes` bytes last sent at `sent` (seconds), made at second 1 on the tape's clock.
  void Put(const std::string& name, std::int64_t bytes, time_t sent) const {
    fs::create_directories(fs::path(Path(name)).parent_path());
    const int fd = ::open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << name;
    ASSERT_EQ(::ftruncate(fd, bytes), 0);
    const timespec times[2] = {{sent, 0}, {1, 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }
  // Every plain file below the folder, by its path from it.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(dir))
      if (e.is_regular_file()) names.push_back(fs::relative(e.path(), dir).string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string dir;
};

struct Stored {
  std::string name;
  std::int64_t bytes;
  time_t sent;
};

TEST(RestoreFolders, TheCapTakesTheFilesSentLongestAgoFirst) {
  const struct {
    const char* what;
    std::vector<Stored> files;
    std::int64_t cap;
    std::vector<std::string> held;
    std::vector<std::string> removed;  // in the order removed
  } cases[] = {
      {"oldest first, until the rest fits",
       {{"a/A.ZIP", 100, 10}, {"a/B.ZIP", 100, 30}, {"b/C.ZIP", 100, 20}}, 150, {}, {"a/A.ZIP", "b/C.ZIP"}},
      {"under the cap nothing goes", {{"a/A.ZIP", 100, 10}, {"b/B.ZIP", 200, 20}}, 300, {}, {}},
      {"a file a node is sending is passed over",
       {{"a/A.ZIP", 100, 10}, {"a/B.ZIP", 100, 20}, {"a/C.ZIP", 100, 30}}, 200, {"a/A.ZIP"}, {"a/B.ZIP"}},
      {"held files stay even over the cap",
       {{"a/A.ZIP", 100, 10}, {"a/B.ZIP", 100, 20}}, 0, {"a/A.ZIP", "a/B.ZIP"}, {}},
      {"a cap of nothing takes all the rest", {{"a/A.ZIP", 1, 10}, {"b/B.ZIP", 1, 20}}, 0, {}, {"a/A.ZIP", "b/B.ZIP"}},
      {"the tape utility's scratch files are neither counted nor taken",
       {{"a/.tardex-tape-1234", 5000, 1}, {"a/A.ZIP", 100, 10}, {"a/node2/.tardex-x", 5000, 1}}, 100, {}, {}},
      {"node folders are the area's too",
       {{"a/node12/A.ZIP", 100, 5}, {"a/B.ZIP", 100, 10}, {"b/node1/C.ZIP", 100, 7}}, 100, {},
       {"a/node12/A.ZIP", "b/node1/C.ZIP"}},
      {"other folders inside are not the door's",
       {{"a/keep/A.ZIP", 1000, 1}, {"a/nodes/B.ZIP", 1000, 1}, {"a/node/C.ZIP", 1000, 1}, {"a/D.ZIP", 100, 10}}, 100,
       {}, {}},
      {"the same moment goes by name", {{"b/B.ZIP", 10, 10}, {"a/A.ZIP", 10, 10}}, 10, {}, {"a/A.ZIP"}},
  };
  for (const auto& c : cases) {
    Scratch scratch;
    for (const Stored& file : c.files) scratch.Put(file.name, file.bytes, file.sent);
    std::vector<SendingHold> holds;
    for (const std::string& name : c.held) {
      // Taking a hold marks the file sent now: put its old moment back, so the case is its own.
      holds.emplace_back(scratch.Path(name));
      ASSERT_TRUE(holds.back().Held()) << name;
      const timespec old[2] = {{1, 0}, {UTIME_OMIT, UTIME_OMIT}};
      ASSERT_EQ(::utimensat(AT_FDCWD, scratch.Path(name).c_str(), old, 0), 0);
    }
    const std::vector<std::string> before = scratch.Files();
    const TrimOutcome outcome =
        TrimRestoreFolders({scratch.Path("a"), scratch.Path("b"), scratch.Path("c-never-made")}, c.cap);
    std::vector<std::string> removed;
    for (const std::string& path : outcome.Removed) removed.push_back(path.substr(scratch.dir.size() + 1));
    EXPECT_EQ(removed, c.removed) << c.what;
    EXPECT_EQ(outcome.Faults, std::vector<std::string>{}) << c.what;
    // What was not removed is all still there.
    std::vector<std::string> gone = c.removed, left;
    std::sort(gone.begin(), gone.end());
    std::set_difference(before.begin(), before.end(), gone.begin(), gone.end(), std::back_inserter(left));
    EXPECT_EQ(scratch.Files(), left) << c.what;
  }
}

TEST(RestoreFolders, TheSizesAreThePlainFilesEachCountedOnce) {
  Scratch scratch;
  scratch.Put("a/A.ZIP", 100, 10);
  scratch.Put("a/node3/B.ZIP", 20, 20);
  scratch.Put("a/.tardex-tape-9", 5000, 1);
  fs::create_symlink(scratch.Path("a/A.ZIP"), scratch.Path("a/LINK.ZIP"));
  // Two areas that share a folder, and a third whose folder is inside the first.
  const TrimOutcome outcome =
      TrimRestoreFolders({scratch.Path("a"), scratch.Path("a/"), scratch.Path("a/node3")}, 1000);
  EXPECT_EQ(outcome.BytesBefore, 120);
  EXPECT_EQ(outcome.BytesAfter, 120);
  EXPECT_TRUE(outcome.Removed.empty());
  EXPECT_TRUE(fs::is_symlink(scratch.Path("a/LINK.ZIP")));
}

// Root removes files from a read-only folder: the trim then runs as nobody, in a process of its
// own, as a door run by a board's own user would.
TEST(RestoreFolders, AFileThatCannotBeRemovedIsNamedAndTheTrimGoesOn) {
  Scratch scratch;
  scratch.Put("a/A.ZIP", 100, 10);
  scratch.Put("b/B.ZIP", 100, 20);
  const uid_t nobody = 65534;
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(scratch.dir.c_str(), nobody, nobody), 0);
    for (const auto& e : fs::recursive_directory_iterator(scratch.dir))
      ASSERT_EQ(::chown(e.path().c_str(), nobody, nobody), 0);
  }
  ASSERT_EQ(::chmod(scratch.Path("a").c_str(), 0555), 0);
  const auto trim = [&] {
    const TrimOutcome outcome = TrimRestoreFolders({scratch.Path("a"), scratch.Path("b")}, 100);
    EXPECT_EQ(outcome.Removed, std::vector<std::string>{scratch.Path("b/B.ZIP")});
    ASSERT_EQ(outcome.Faults.size(), 1u);
    EXPECT_EQ(outcome.Faults[0], "cannot remove " + scratch.Path("a/A.ZIP") + ": Permission denied");
  };
  if (::geteuid() != 0) {
    trim();
  } else {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setgid(nobody) != 0 || ::setuid(nobody) != 0) ::_exit(2);
      trim();
      ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the trim as nobody: status " << status;
  }
  ::chmod(scratch.Path("a").c_str(), 0755);
  EXPECT_TRUE(fs::exists(scratch.Path("a/A.ZIP")));
  EXPECT_FALSE(fs::exists(scratch.Path("b/B.ZIP")));
}

// The hold marks the moment a file is sent in its access time; the tape's own time stays.
TEST(RestoreFolders, AHoldMarksTheFileSentNow) {
  Scratch scratch;
  scratch.Put("A.ZIP", 10, 10);
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  {
    const SendingHold hold(scratch.Path("A.ZIP"));
    EXPECT_TRUE(hold.Held());
  }
  struct stat st {};
  ASSERT_EQ(::stat(scratch.Path("A.ZIP").c_str(), &st), 0);
  EXPECT_GE(st.st_atim.tv_sec, now.tv_sec - 1);
  EXPECT_EQ(st.st_mtim.tv_sec, 1);
  EXPECT_FALSE(SendingHold(scratch.Path("NONE.ZIP")).Held());
}

TEST(RestoreFolders, ANewFileIsOneThatWasNotThereBefore) {
  Scratch scratch;
  const std::string path = scratch.Path("A.ZIP");
  const FileStamp none = StampOf(path);
  EXPECT_FALSE(NewFileSince(none, path));  // still nothing there
  scratch.Put("A.ZIP", 10, 10);
  EXPECT_TRUE(NewFileSince(none, path));
  const FileStamp first = StampOf(path);
  EXPECT_FALSE(NewFileSince(first, path));  // kept: served as it was
  scratch.Put("B.ZIP", 10, 10);
  ASSERT_EQ(::rename(scratch.Path("B.ZIP").c_str(), path.c_str()), 0);
  EXPECT_TRUE(NewFileSince(first, path));  // restored anew under a scratch name, then put in place
}

// The door's side: restore.cfg read from the home folder, the trim after a restore that put a
// new file in place, the note in tardex.err.
struct KeepInSizeTest : ::testing::Test {
  Board board;
  DoorRun run{board};
  Session& s = run.session;
  std::string games, utils;

  void SetUp() override {
    s.Values.Settings.HomeDir = board.dir;
    s.Values.Settings.TapeDir = board.dir + "/tape";
    s.Values.Settings.ProtocolDir = board.dir + "/protocols";
    s.State.CurrentDir = board.dir;
    for (int k = 1; k <= 4; ++k) s.Values.Settings.Areas[k].RestorePath = "restored/area" + std::to_string(k);
    ResolveFolders(s.Values.Settings, board.dir);  // as start-up finds them
    games = board.dir + "/restored/area1/";
    utils = board.dir + "/restored/area2/";
    fs::create_directories(games);
    fs::create_directories(utils);
    Put(games + "OLD.ZIP", 600, 10);
    Put(utils + "node2/OTHER.ZIP", 300, 20);
  }
  static void Put(const std::string& path, std::int64_t bytes, time_t sent) {
    fs::create_directories(fs::path(path).parent_path());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, bytes), 0);
    const timespec times[2] = {{sent, 0}, {1, 0}};
    ASSERT_EQ(::futimens(fd, times), 0);
    ::close(fd);
  }
  // The restore of `name` into area 1 on node 1, as the tape utility leaves it.
  void Restore(const std::string& name, std::int64_t bytes) {
    const std::string path = games + "node1/" + name;
    const FileStamp before = StampOf(path);
    Put(path, bytes, 5);  // a tape utility may well leave an old moment on it
    KeepRestoreFoldersInSize(s, path, before);
  }
  std::string ErrorLog() const { return board.Exists("tardex.err") ? board.Read("tardex.err") : ""; }
};

TEST_F(KeepInSizeTest, WithoutTheSettingNothingIsRemoved) {
  Restore("NEW.ZIP", 1000);
  EXPECT_TRUE(fs::exists(games + "OLD.ZIP"));
  EXPECT_TRUE(fs::exists(utils + "node2/OTHER.ZIP"));
  EXPECT_EQ(ErrorLog(), "");
}

TEST_F(KeepInSizeTest, TheCapMakesRoomButNeverTakesTheFileJustRestored) {
  board.Write("restore.cfg", "# the restore folders\r\ncap 1K\r\ntape several\r\n");
  TakeRestoreSettings(s);
  Restore("NEW.ZIP", 1000);
  EXPECT_FALSE(fs::exists(games + "OLD.ZIP"));
  EXPECT_FALSE(fs::exists(utils + "node2/OTHER.ZIP"));
  EXPECT_TRUE(fs::exists(games + "node1/NEW.ZIP"));
  EXPECT_EQ(ErrorLog(), "");
}

TEST_F(KeepInSizeTest, AFileServedAsItWasTrimsNothing) {
  Put(games + "node1/KEPT.ZIP", 1000, 30);
  board.Write("restore.cfg", "cap 1000\n");
  TakeRestoreSettings(s);
  const std::string path = games + "node1/KEPT.ZIP";
  KeepRestoreFoldersInSize(s, path, StampOf(path));
  EXPECT_TRUE(fs::exists(games + "OLD.ZIP"));
  EXPECT_TRUE(fs::exists(utils + "node2/OTHER.ZIP"));
}

TEST_F(KeepInSizeTest, ABadLineIsInTheErrorLogAndTheDoorGoesOnWithoutIt) {
  board.Write("restore.cfg", "cap 1 KB\n");
  TakeRestoreSettings(s);
  Restore("NEW.ZIP", 1000);
  EXPECT_TRUE(fs::exists(games + "OLD.ZIP"));
  const std::string log = ErrorLog();
  EXPECT_NE(log.find(board.dir + "/restore.cfg line 1: the cap \"1 KB\" is no size"), std::string::npos) << log;
  EXPECT_EQ(Count(log, "\r\n"), 1u) << log;
}

TEST_F(KeepInSizeTest, ARestorePathThatIsTheDoorsOwnFolderIsLeftAlone) {
  s.Values.Settings.Areas[3].RestorePath = "";  // an area the sysop left without one
  ResolveFolders(s.Values.Settings, board.dir);
  board.Write("restore.cfg", "cap 0\n");
  TakeRestoreSettings(s);
  Restore("NEW.ZIP", 10);
  EXPECT_TRUE(board.Exists("restore.cfg"));
  EXPECT_FALSE(fs::exists(games + "OLD.ZIP"));  // the areas of their own are trimmed all the same
  const std::string log = ErrorLog();
  EXPECT_NE(log.find("Keeping the restore folders to 0 bytes: the restore folder " + board.dir), std::string::npos)
      << log;
  EXPECT_NE(log.find(" is one of the door's own folders: left as it is\r\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace tardex::testing
