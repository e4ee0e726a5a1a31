// Files of two folders switched over together, and a switch a killed program left finished by
// whoever reads next, whatever bytes the folders' names hold.
#include "platform/switch_journal.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tardex {
namespace {

namespace fs = std::filesystem;

struct Folders {
  Folders() {
    char tmpl[] = "/tmp/tardex-switch-XXXXXX";
    top = ::mkdtemp(tmpl);
    // A tab, a line end and a % in the names: the journal is a text of lines and tabs.
    door = top / "door\tfolder%41";
    tape = top / "tape\nfolder";
    fs::create_directories(door);
    fs::create_directories(tape);
  }
  ~Folders() { fs::remove_all(top); }
  fs::path top, door, tape;
};

void Put(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string Got(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SwitchJournal, RenamesInBothFoldersAndLeavesNoJournal) {
  Folders f;
  Put(f.door / ".tardex-index-aaaaaa", "new list");
  Put(f.tape / ".tardex-index-bbbbbb", "new map");
  Put(f.door / "AREA1.LST", "old list");
  std::string error;
  ASSERT_TRUE(SwitchTogether({{(f.door / ".tardex-index-aaaaaa").string(), (f.door / "AREA1.LST").string()},
                              {(f.tape / ".tardex-index-bbbbbb").string(), (f.tape / "tardex.map").string()}},
                             error))
      << error;
  EXPECT_EQ(Got(f.door / "AREA1.LST"), "new list");
  EXPECT_EQ(Got(f.tape / "tardex.map"), "new map");
  EXPECT_EQ(std::distance(fs::directory_iterator(f.door), fs::directory_iterator()), 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(f.tape), fs::directory_iterator()), 1);
}

// What a program killed after its first rename leaves: the journal in both folders, one file
// switched and one not. A reader of either folder finishes it all.
TEST(SwitchJournal, AReaderOfEitherFolderFinishesWhatAKilledSwitchLeft) {
  for (const bool from_tape : {false, true}) {
    Folders f;
    auto escaped = [](const fs::path& p) {
      std::string out;
      for (const char c : p.string()) {
        if (c == '\t')
          out += "%09";
        else if (c == '\n')
          out += "%0A";
        else if (c == '%')
          out += "%25";
        else
          out += c;
      }
      return out;
    };
    const std::string journal =
        "tardex switch journal\nL\t" + escaped(f.door) + "\nJ\t" + escaped(f.door / ".tardex-journal") +
        "\nJ\t" + escaped(f.tape / ".tardex-journal") + "\nR\t" + escaped(f.door / ".tardex-index-aaaaaa") +
        "\t" + escaped(f.door / "AREA1.LST") + "\nR\t" + escaped(f.tape / ".tardex-index-bbbbbb") + "\t" +
        escaped(f.tape / "tardex.map") + "\nE\n";
    Put(f.door / ".tardex-journal", journal);
    Put(f.tape / ".tardex-journal", journal);
    Put(f.door / "AREA1.LST", "new list");  // renamed before the kill
    Put(f.tape / ".tardex-index-bbbbbb", "new map");
    Put(f.tape / "tardex.map", "old map");
    std::string error;
    ASSERT_TRUE(SettleSwitch((from_tape ? f.tape : f.door).string(), error)) << error;
    EXPECT_EQ(Got(f.tape / "tardex.map"), "new map") << from_tape;
    EXPECT_EQ(Got(f.door / "AREA1.LST"), "new list") << from_tape;
    EXPECT_FALSE(fs::exists(f.door / ".tardex-journal")) << from_tape;
    EXPECT_FALSE(fs::exists(f.tape / ".tardex-journal")) << from_tape;
    // Settled, there is nothing more to do.
    EXPECT_TRUE(SettleSwitch(f.door.string(), error)) << error;
  }
}

TEST(SwitchJournal, AJournalCutShortIsNamedAndNothingIsRenamed) {
  Folders f;
  Put(f.door / ".tardex-index-aaaaaa", "new list");
  Put(f.door / ".tardex-journal", "tardex switch journal\nL\t" + f.door.string() + "\nR\t");
  std::string error;
  EXPECT_FALSE(SettleSwitch(f.door.string(), error));
  EXPECT_NE(error.find(".tardex-journal: not a whole journal"), std::string::npos) << error;
  EXPECT_FALSE(fs::exists(f.door / "AREA1.LST"));
}

}  // namespace
}  // namespace tardex
