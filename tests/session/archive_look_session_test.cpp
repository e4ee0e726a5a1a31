// A look inside an archive in a whole visit: restored by the board's TAPE as for a download, its
// members shown with a name from outside escaped, and nothing counted.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

#include "tests/support/fakes.hpp"
#include "tests/support/session_texts.hpp"

namespace tardex::testing {
namespace {

const std::string kPagePrompt = " Press any Key to Continue or Q to Quit ";

long long DownloadRows(const Board& board) {
  sqlite3* db = nullptr;
  long long rows = -1;
  if (sqlite3_open_v2(board.Path("tardex.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM downloads", -1, &query, nullptr);
    if (query && sqlite3_step(query) == SQLITE_ROW) rows = sqlite3_column_int64(query, 0);
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return rows;
}

TEST(ArchiveLookSession, TheTapeRestoresItTheMembersAreShownEscapedAndNothingIsCounted) {
  Board board;
  ASSERT_TRUE(SetUpDownloads(board, {"packing"}));
  board.Write("TLIST1.TXT", CatalogueLine("LOOK", "ZIP", "300") + CatalogueLine("PLAIN", "TXT", "10"));
  const std::string users = PatternedUserFile(2, {2});
  board.Write("users.dat", users);
  // A member whose name would clear the caller's screen, packed by zip.
  board.Write("packing/\x1b[2Jevil.txt", "x");
  board.Write("packing/FILE_ID.DIZ", "A look inside.\r\n");
  const std::string zip = "cd " + board.Path("packing") + " && zip -q -X ../look.zip * FILE_ID.DIZ";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  const std::string packed = board.Read("look.zip");
  DoorRun door(board);
  // The fake tape leaves the file the catalogue names where it was asked to.
  door.runner.effect = [&](const ProgramCall& call) {
    if (call.Argv.at(0).find("TAPE") == std::string::npos) return;
    const std::string& path = call.Argv.at(2);
    board.Write(path.substr(board.dir.size() + 1), path.find("LOOK") != std::string::npos ? packed : "plain text");
  };
  CallerAnswers(door, {"d\r"});
  door.waiter.CallerTypes(kFilePrompt, "?look.zip\r");
  door.waiter.CallerTypes(kPagePrompt, "\r");
  door.waiter.CallerTypes(kFilePrompt, "?plain.txt\r");
  door.waiter.CallerTypes(kAnyKey, " ");
  door.waiter.CallerTypes(kFilePrompt, "?7\r");  // no list was shown
  door.waiter.CallerTypes(kAnyKey, " ");
  // A list, left with Q; then the look at its first file by its number.
  door.waiter.CallerTypes(kFilePrompt, "*.zip\r");
  door.waiter.CallerTypes(kPagePrompt, "q\r");
  door.waiter.CallerTypes(kFilePrompt, "?1\r");
  door.waiter.CallerTypes(kPagePrompt, "\r");
  door.waiter.CallerTypes(kFilePrompt, "?2\r");
  door.waiter.CallerTypes(kAnyKey, " ");
  door.waiter.CallerTypes(kFilePrompt, "q\r");
  door.waiter.CallerTypes(kMenuPrompt, "x\r");
  EXPECT_EQ(door.Run(), 0);
  const std::string caller = door.Caller();
  EXPECT_EQ(caller.find("\x1b[2Jevil"), std::string::npos);
  EXPECT_NE(caller.find("\\e[2Jevil.txt"), std::string::npos);
  EXPECT_NE(door.console.screen.find("\\e[2Jevil.txt"), std::string::npos);
  EXPECT_NE(caller.find("A look inside."), std::string::npos);
  EXPECT_NE(caller.find("PLAIN.TXT is not an archive the door can look inside"), std::string::npos);
  EXPECT_NE(caller.find("No list was shown yet"), std::string::npos);
  EXPECT_NE(caller.find("The last list has no file 2"), std::string::npos);
  EXPECT_EQ(Count(caller, "Inside LOOK.ZIP"), 2u);
  ASSERT_EQ(door.runner.calls.size(), 3u);  // three restores, no batch file
  EXPECT_EQ(door.runner.calls[0].Argv.at(1), "RESTORE");
  EXPECT_EQ(board.Read("restored/games/LOOK.ZIP"), packed);  // kept for the download
  EXPECT_EQ(board.Read("users.dat"), users);
  EXPECT_EQ(DownloadRows(board), 0);
}

// The level rule holds for a look as for a download: refused before anything is restored.
TEST(ArchiveLookSession, AnAreaAboveTheCallersLevelIsNotRestoredForALook) {
  Board board;
  ASSERT_TRUE(SetUpDownloads(board));
  board.SetSettingsLine(13, "Games,9999," + board.Path("restored/games") + ",1");
  board.Write("TLIST1.TXT", CatalogueLine("LOOK", "ZIP", "300"));
  DoorRun door(board);
  CallerAnswers(door, {"d\r"});
  door.waiter.CallerTypes(kFilePrompt, "?look.zip\r");
  door.waiter.CallerTypes(kAnyKey, " ");
  door.waiter.CallerTypes(kMenuPrompt, "x\r");
  EXPECT_EQ(door.Run(), 0);
  EXPECT_NE(door.Caller().find("SECURITY LEVEL IS TOO LOW"), std::string::npos);
  EXPECT_TRUE(door.runner.calls.empty());
  EXPECT_FALSE(board.Exists("restored/games/LOOK.ZIP"));
}

}  // namespace
}  // namespace tardex::testing
