// Finding the sysop's files by the names a DOS board writes: letter case as the board folds it.
#include "platform/file_names.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace tardex {
namespace {

namespace fs = std::filesystem;

class FileNames : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/file-names-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::setlocale(LC_ALL, "C");
    fs::remove_all(dir_);
  }
  void Make(const std::vector<std::string>& names) {
    for (const auto& name : names) std::ofstream(dir_ + "/" + name) << name;
  }
  std::string Found(const std::string& name) { return fs::path(ResolvePath(dir_, name)).filename(); }

  std::string dir_;
};

// The door sets the sysop's locale for the console; a Turkish one folds I to a dotless i, so the
// C library's case-blind compare would find neither "info.txt" for "INFO.TXT" nor the reverse.
TEST_F(FileNames, LetterCaseIsTheBoardsWhateverTheLocale) {
  if (!std::setlocale(LC_ALL, "tr_TR.UTF-8"))
    GTEST_SKIP() << "the locale tr_TR.UTF-8 is not installed (scripts/install-deps.sh makes it)";
  Make({"info.txt", "LIST1.TXT", "readme.txt", "README.TXT", "ReadMe.Txt"});
  const struct {
    const char* asked;
    const char* found;
  } cases[] = {
      {"INFO.TXT", "info.txt"},
      {"list1.txt", "LIST1.TXT"},
      {"ReadMe.Txt", "ReadMe.Txt"},  // the exact spelling wins
      {"readme.TXT", "README.TXT"},  // else the first in name order, however the folder lists them
  };
  for (const auto& c : cases) EXPECT_EQ(Found(c.asked), c.found) << c.asked;
}

// Every folder on the way is matched as the file is: the whole path as written is taken only when
// it is there, and a folder spelled otherwise is found before the file in it.
TEST_F(FileNames, FoldersOnTheWayAreMatchedLikeTheFile) {
  fs::create_directories(dir_ + "/Areas/ONE");
  fs::create_directories(dir_ + "/areas2");
  std::ofstream(dir_ + "/Areas/ONE/TLIST1.TXT") << "x";
  const struct {
    const char* asked;
    std::string found;
  } cases[] = {
      {"Areas/ONE/TLIST1.TXT", "/Areas/ONE/TLIST1.TXT"},
      {"AREAS\\one\\tlist1.txt", "/Areas/ONE/TLIST1.TXT"},
      {"areas//one/", "/Areas/ONE"},
      {"areas/one/NEW.TXT", "/Areas/ONE/NEW.TXT"},        // not there yet: its own spelling
      {"AREAS/two/tlist1.txt", "/Areas/two/tlist1.txt"},  // nor is its folder
      {"areas/../AREAS2/./one", "/Areas/../areas2/./one"},
      {"Areas/ONE/TLIST1.TXT/x", "/Areas/ONE/TLIST1.TXT/x"},
  };
  for (const auto& c : cases) EXPECT_EQ(ResolvePath(dir_, c.asked), dir_ + c.found) << c.asked;
  EXPECT_EQ(ResolvePath("/tmp/unused", dir_ + "/AREAS/one/tlist1.TXT"), dir_ + "/Areas/ONE/TLIST1.TXT");
}

}  // namespace
}  // namespace tardex
