// A look inside an archive: its members and its description as libarchive reads archives made by
// Debian's own zip and tar, and the rows the caller's screen gets of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "door/catalogue/archive_look.hpp"
#include "door/download/archive_members.hpp"

namespace tardex {
namespace {

namespace fs = std::filesystem;

class ArchiveLook : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/tardex-look-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    fs::create_directories(dir_ + "/in/docs");
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Put(const std::string& name, const std::string& text) {
    std::ofstream(dir_ + "/in/" + name, std::ios::binary) << text;
  }
  // Packs the files named with the command given ("zip -q -X", "tar cf"), run in the folder.
  std::string Pack(const std::string& command, const std::string& archive, const std::string& names) {
    const std::string path = dir_ + "/" + archive;
    const std::string line = "cd " + dir_ + "/in && TZ=UTC touch -d 1993-11-02T12:00:00 " + names + " && " +
                             command + " " + path + " " + names;
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return path;
  }
  std::string dir_;
};

TEST_F(ArchiveLook, ListsTheMembersAndTakesTheDescriptionAtTheTop) {
  Put("FILE_ID.DIZ", "File viewer for text of any size.\r\nSecond line.\r\n\x1a");
  Put("DESC.SDI", "the other description");
  Put("LIST92.DAT", std::string(66120, 'x'));
  Put("docs/file_id.diz", "a description of something else");
  const struct {
    const char* command;
    const char* archive;
    const char* names;
    std::string description;
  } cases[] = {
      {"zip -q -X", "a.zip", "docs/file_id.diz LIST92.DAT FILE_ID.DIZ DESC.SDI",
       "File viewer for text of any size.\r\nSecond line.\r\n\x1a"},
      {"zip -q -X", "b.zip", "LIST92.DAT DESC.SDI", "the other description"},
      {"tar cf", "c.tar", "LIST92.DAT DESC.SDI FILE_ID.DIZ",
       "File viewer for text of any size.\r\nSecond line.\r\n\x1a"},
      {"tar czf", "d.tar.gz", "docs/file_id.diz LIST92.DAT", ""},
  };
  for (const auto& c : cases) {
    std::string fault;
    const auto listing = ReadArchiveMembers(Pack(c.command, c.archive, c.names), fault);
    ASSERT_TRUE(listing) << c.archive << ": " << fault;
    EXPECT_EQ(listing->Description, c.description) << c.archive;
    const auto dat = std::find_if(listing->Members.begin(), listing->Members.end(),
                                  [](const ArchiveMember& m) { return m.Name == "LIST92.DAT"; });
    ASSERT_NE(dat, listing->Members.end()) << c.archive;
    EXPECT_EQ(dat->Size, 66120) << c.archive;
    ASSERT_TRUE(dat->Date) << c.archive;
    EXPECT_NEAR(static_cast<double>(*dat->Date), 752241600.0, 2.0) << c.archive;  // 1993-11-02 12:00 UTC
    EXPECT_EQ(listing->Total, static_cast<long>(listing->Members.size()));
  }
}

TEST_F(ArchiveLook, AFileThatIsNoArchiveSaysSo) {
  Put("README", "Read this first: how the tape archive works.\r\n");
  Put("EMPTY.ZIP", "PK\x03\x04 cut short");
  for (const char* name : {"README", "EMPTY.ZIP"}) {
    std::string fault;
    EXPECT_FALSE(ReadArchiveMembers(dir_ + "/in/" + name, fault)) << name;
    EXPECT_FALSE(fault.empty()) << name;
    EXPECT_FALSE(LookRows(dir_ + "/in/" + name)) << name;
  }
}

// Every row fits the screen; a member's UTF-8 name is shown in the door's code page, and the
// description stops at its end-of-file mark.
TEST_F(ArchiveLook, TheRowsFitTheScreenInTheCodePage) {
  Put(std::string("Caf\xc3\xa9 ") + std::string(70, 'n') + ".txt", "x");
  Put("FILE_ID.DIZ", "Line one\r\n" + std::string(100, 'w') + "\r\n\x1a" + "after the mark");
  const auto rows = LookRows(Pack("zip -q -X", "u.zip", "Caf* FILE_ID.DIZ"));
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), 6u);  // the count, two members, a blank row, the description's two lines
  EXPECT_EQ((*rows)[0], "2 files");
  for (const std::string& row : *rows) EXPECT_LE(row.size(), 78u) << row;
  EXPECT_EQ((*rows)[1].substr(0, 5), "Caf\x82 ");  // é in code page 437
  EXPECT_EQ((*rows)[4], "Line one");
  EXPECT_EQ((*rows)[5], std::string(78, 'w'));
}

}  // namespace
}  // namespace tardex
