// The link table the door and tardex-web share in tardex.db: what a link row keeps (never the
// token), how each side moves it along, and which links may be served.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "web/links/door_process.hpp"
#include "web/links/link_address.hpp"
#include "web/links/link_table.hpp"
#include "web/links/link_token.hpp"

namespace tardex::links {
namespace {

namespace fs = std::filesystem;

class LinkTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array, not a pointer to a literal, because mkdtemp writes the chosen name over the X's in
    // place.
    char tmpl[] = "/tmp/tardex-links-XXXXXX";
    dir_ = ::mkdtemp(tmpl);
    path_ = dir_ + "/tardex.db";
    std::string fault;
    table_ = LinkTable::Open(path_, fault);
    // A fatal failure in SetUp keeps the test body from running, so the tests use table_ without
    // checking it.
    ASSERT_TRUE(table_) << fault;
  }
  void TearDown() override {
    // The table goes first, so that its destructor still finds the database's folder in place.
    table_.reset();
    fs::remove_all(dir_);
  }

  // Owner pid 0 stands for the calling process: the row comes back with getpid() in it. A failed
  // Create is recorded as a failure, and the test goes on with an empty link.
  IssuedLink Make(std::chrono::seconds lifetime = kDefaultLinkLifetime, LinkOwner owner = {3, 0}) {
    std::string fault;
    const auto link = table_->Create({"/srv/restored/GAME.ZIP", "GAME.ZIP", 1234, "A game"}, owner, lifetime, fault);
    EXPECT_TRUE(link) << fault;
    return link.value_or(IssuedLink{});
  }

  // One column of the link's row, read past the table's own code.
  std::string Column(long long id, const std::string& column) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "SELECT " + column + " FROM web_links WHERE id = " + std::to_string(id);
    // This value stays when the query cannot be prepared or no row has the id, so a missing row
    // differs from an empty column.
    std::string value = "(none)";
    // Read as a blob with its byte count, because a hash is raw bytes and may hold a zero that
    // would cut a C string short.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
      value.assign(reinterpret_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                   static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return value;
  }

  std::string dir_, path_;
  std::unique_ptr<LinkTable> table_;
};

// The known hash is built with its length, 32, because its third byte from the end is zero and
// would otherwise end the string early.
TEST(LinkTokenTest, TokensAreFreshAndOfTheirShapeAndOnlyTheirHashIsKept) {
  const auto a = NewLinkToken(), b = NewLinkToken();
  ASSERT_TRUE(a && b);
  EXPECT_NE(*a, *b);
  EXPECT_TRUE(HasTokenShape(*a));
  EXPECT_EQ(a->size(), kTokenLength);
  // The SHA-256 of "abc", as the standard gives it.
  EXPECT_EQ(TokenHash("abc"), std::string("\xba\x78\x16\xbf\x8f\x01\xcf\xea\x41\x41\x40\xde\x5d\xae\x22\x23"
                                          "\xb0\x03\x61\xa3\x96\x17\x7a\x9c\xb4\x10\xff\x61\xf2\x00\x15\xad",
                                          32));
}

TEST_F(LinkTableTest, TheServerFindsALinkByItsTokenAndTheRowHoldsOnlyTheTokensHash) {
  const IssuedLink link = Make();
  std::string fault;
  const auto row = table_->FindByToken(link.Token, fault);
  ASSERT_TRUE(row) << fault;
  EXPECT_EQ(row->Id, link.Id);
  EXPECT_EQ(row->File.Path, "/srv/restored/GAME.ZIP");
  EXPECT_EQ(row->File.Name, "GAME.ZIP");
  EXPECT_EQ(row->File.Size, 1234);
  EXPECT_EQ(row->File.Description, "A game");
  EXPECT_EQ(row->Owner.Node, 3);
  EXPECT_EQ(row->Owner.Pid, ::getpid());
  // The start time is kept beside the pid because the system gives pids out again; the two
  // together name one process.
  EXPECT_EQ(row->OwnerStarted, ProcessStartTicks(::getpid()));
  EXPECT_EQ(row->State, LinkState::Open);
  // Fifteen minutes is 900,000 ms; the 5,000 ms either way allow for the time that passes between
  // making the link and this check.
  EXPECT_NEAR(static_cast<double>(row->ExpiresMs - NowMs()), 15 * 60 * 1000.0, 5000.0);
  EXPECT_TRUE(LinkServes(*row, NowMs()));

  EXPECT_EQ(Column(link.Id, "token_hash"), TokenHash(link.Token));
  // Neither the texts nor the hash may contain the token, so reading the database does not give
  // anyone a working link.
  for (const std::string column : {"path", "name", "description", "token_hash"})
    EXPECT_EQ(Column(link.Id, column).find(link.Token), std::string::npos) << column;

  // The server runs in a folder of its own choosing: a relative path is refused.
  EXPECT_FALSE(table_->Create({"restored/GAME.ZIP", "GAME.ZIP", 1, ""}, {}, kDefaultLinkLifetime, fault));
  EXPECT_NE(fault.find("absolute"), std::string::npos);
  // The refusal above left its text in fault, and the check at the end of this test needs to see
  // that the lookups add none.
  fault.clear();

  // A token one letter off, or the hash itself offered as a token, finds nothing, with no fault.
  std::string wrong = link.Token;
  // The new letter is sure to differ: an A becomes B and anything else becomes A, while the length
  // stays right.
  wrong[0] = wrong[0] == 'A' ? 'B' : 'A';
  EXPECT_FALSE(table_->FindByToken(wrong, fault));
  EXPECT_FALSE(table_->FindByToken(TokenHash(link.Token), fault));
  EXPECT_EQ(fault, "");
}

TEST_F(LinkTableTest, ProgressGrowsWhileOpenAndCompleteIsTheWholeSize) {
  const IssuedLink link = Make();
  std::string fault;
  EXPECT_TRUE(table_->RecordBytesSent(link.Id, 500, fault));
  EXPECT_TRUE(table_->RecordBytesSent(link.Id, 200, fault));  // a second, slower download: no step back
  auto progress = table_->Progress(link.Id, fault);
  ASSERT_TRUE(progress) << fault;
  EXPECT_EQ(progress->State, LinkState::Open);
  EXPECT_EQ(progress->BytesSent, 500);
  EXPECT_FALSE(progress->Expired);

  EXPECT_TRUE(table_->MarkComplete(link.Id, fault));
  progress = table_->Progress(link.Id, fault);
  EXPECT_EQ(progress->State, LinkState::Complete);
  // Completion raises the count from the 500 last recorded to 1234, the size Make gave the file,
  // with no final RecordBytesSent.
  EXPECT_EQ(progress->BytesSent, 1234);
  // Complete is final: the door's close keeps it, and it is marked only once.
  EXPECT_TRUE(table_->Close(link.Id, fault));
  EXPECT_EQ(table_->Progress(link.Id, fault)->State, LinkState::Complete);
  // False with an empty fault means that the link was not open to be completed; a database error
  // would be told in fault.
  EXPECT_FALSE(table_->MarkComplete(link.Id, fault));
  EXPECT_EQ(fault, "");
  EXPECT_FALSE(LinkServes(*table_->FindById(link.Id, fault), NowMs()));
}

TEST_F(LinkTableTest, AClosedLinkIsNeitherServedNorCompletedNorMovedOn) {
  const IssuedLink link = Make();
  std::string fault;
  EXPECT_TRUE(table_->RecordBytesSent(link.Id, 100, fault));
  EXPECT_TRUE(table_->Close(link.Id, fault));
  EXPECT_FALSE(table_->MarkComplete(link.Id, fault));
  EXPECT_EQ(fault, "");
  // True says only that the call did not fail. The row keeps its 100 bytes, since progress is
  // recorded on open links alone.
  EXPECT_TRUE(table_->RecordBytesSent(link.Id, 900, fault));
  const auto row = table_->FindById(link.Id, fault);
  EXPECT_EQ(row->State, LinkState::Closed);
  EXPECT_EQ(row->BytesSent, 100);
  EXPECT_FALSE(LinkServes(*row, NowMs()));
}

TEST_F(LinkTableTest, TheDoorsLastWordClosesItsOwnOpenLinksOnly) {
  const IssuedLink mine = Make(), done = Make();
  // The other owner has to be a live process with a pid of its own, so a child sleeps in pause
  // until it is killed at the end.
  const pid_t other = ::fork();
  if (other == 0) {
    ::pause();
    ::_exit(0);
  }
  const IssuedLink theirs = Make(kDefaultLinkLifetime, {4, other});
  std::string fault;
  EXPECT_TRUE(table_->MarkComplete(done.Id, fault));
  // As in Make, 0 means this process. Of the three links only the first changes: the second is
  // already complete and the third belongs to the child.
  EXPECT_TRUE(table_->CloseAllOf(0, fault)) << fault;
  // These checks are EXPECTs because a fatal one would return before the child is killed and
  // reaped.
  EXPECT_EQ(table_->Progress(mine.Id, fault)->State, LinkState::Closed);
  EXPECT_EQ(table_->Progress(done.Id, fault)->State, LinkState::Complete);
  EXPECT_EQ(table_->Progress(theirs.Id, fault)->State, LinkState::Open);
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
}

TEST_F(LinkTableTest, ALinkPastItsMomentOrWhoseDoorIsGoneIsNotServed) {
  std::string fault;
  // With a lifetime of zero the link expires at the moment it is made, so it can be read but is
  // never served.
  const IssuedLink expired = Make(std::chrono::seconds(0));
  auto row = table_->FindByToken(expired.Token, fault);
  ASSERT_TRUE(row);
  EXPECT_FALSE(LinkServes(*row, NowMs()));
  EXPECT_TRUE(table_->Progress(expired.Id, fault)->Expired);

  const IssuedLink lasting = Make();
  row = table_->FindByToken(lasting.Token, fault);
  // The lifetime excludes its end: the last millisecond before ExpiresMs is served, ExpiresMs
  // itself is not.
  EXPECT_TRUE(LinkServes(*row, row->ExpiresMs - 1));
  EXPECT_FALSE(LinkServes(*row, row->ExpiresMs));

  const pid_t door = ::fork();
  if (door == 0) {
    ::pause();
    ::_exit(0);
  }
  const IssuedLink orphan = Make(kDefaultLinkLifetime, {2, door});
  row = table_->FindByToken(orphan.Token, fault);
  EXPECT_TRUE(LinkServes(*row, NowMs()));
  ::kill(door, SIGKILL);
  ::waitpid(door, nullptr, 0);
  // The row is the same copy that was served above, not read again: LinkServes looks at the
  // process itself, so a killed door ends its links with no write to the table. The wait before
  // this matters, since an unreaped child still holds its pid.
  EXPECT_FALSE(LinkServes(*row, NowMs()));
  // A process that now has the pid is not the door that made the link.
  row->OwnerStarted += 1;
  // This process is alive, so only the start time can give the mismatch away. The child started no
  // earlier than this process, so its start plus one cannot equal this one's.
  row->Owner.Pid = ::getpid();
  EXPECT_FALSE(LinkServes(*row, NowMs()));
}

TEST_F(LinkTableTest, LinksLongPastTheirMomentAreSweptWhenTheNextIsMade) {
  std::string fault;
  // A negative lifetime sets the moment in the past: this link ended two days ago, the next one a
  // minute ago. The sweep must take the first and spare the second.
  const IssuedLink old = Make(std::chrono::seconds(-2 * 24 * 60 * 60));
  const IssuedLink recent = Make(std::chrono::seconds(-60));
  Make();
  EXPECT_FALSE(table_->FindById(old.Id, fault));
  EXPECT_TRUE(table_->FindById(recent.Id, fault));
  // Progress on a swept link gives no value and says so in fault, unlike a token that matches
  // nothing, which leaves fault empty.
  EXPECT_FALSE(table_->Progress(old.Id, fault));
  EXPECT_NE(fault.find("no link"), std::string::npos);
}

TEST_F(LinkTableTest, SeveralProcessesOpenAndWriteTheOneDatabaseAtOnce) {
  // Each child opens the database itself, as each node's door and the server do, and writes rows.
  constexpr int kWriters = 6, kLinks = 20;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = ::fork();
    // The child leaves through _exit on every path, so it neither runs the remaining tests nor
    // removes the folder the parent still uses.
    if (child == 0) {
      std::string fault;
      // A SQLite connection must not be carried across a fork, so the child leaves the inherited
      // table_ alone and opens its own.
      auto table = LinkTable::Open(path_, fault);
      if (!table) ::_exit(1);
      for (int i = 0; i < kLinks; ++i) {
        const auto link = table->Create({"/x", "X", 1, ""}, {w, 0}, kDefaultLinkLifetime, fault);
        // A write refused because another process holds the lock would end the child with 1, which
        // the parent reports.
        if (!link || !table->RecordBytesSent(link->Id, 1, fault) || !table->MarkComplete(link->Id, fault))
          ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  sqlite3* db = nullptr;
  sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* stmt = nullptr;
  sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM web_links WHERE state = 'complete'", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  // Six writers with twenty links each must leave 120 complete rows; fewer would mean a lost
  // write.
  EXPECT_EQ(sqlite3_column_int(stmt, 0), kWriters * kLinks);
  sqlite3_finalize(stmt);
  // WAL mode is stored in the database file, so this new connection sees what the table's own Open
  // chose.
  sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &stmt, nullptr);
  ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "wal");
  sqlite3_finalize(stmt);
  sqlite3_close(db);
}

TEST_F(LinkTableTest, WebCfgsFirstLineIsTheBaseAndNoFileMeansNoLinks) {
  std::string fault;
  const std::string cfg = dir_ + "/web.cfg";
  // A missing file is a normal setup, not an error: no base and no fault.
  EXPECT_FALSE(LinkBaseFromConfig(cfg, fault));
  EXPECT_EQ(fault, "");
  std::FILE* file = std::fopen(cfg.c_str(), "w");
  // The blanks on both sides and the CR must go, or they would end up inside every address built
  // on the base.
  std::fputs("  https://bbs.example.org/files \r\nsecond line\n", file);
  std::fclose(file);
  EXPECT_EQ(LinkBaseFromConfig(cfg, fault), "https://bbs.example.org/files");
  file = std::fopen(cfg.c_str(), "w");
  std::fputs("\nhttps://later.example.org\n", file);
  std::fclose(file);
  // An empty first line gives no base; the address on the second line is not taken in its place.
  EXPECT_FALSE(LinkBaseFromConfig(cfg, fault));
}

}  // namespace
}  // namespace tardex::links
