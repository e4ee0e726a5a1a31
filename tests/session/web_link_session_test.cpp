// The download links' wait over fake devices, against a real link table in the board's folder:
// what the server would do to a link (its bytes, its complete mark) is done to the table at a
// moment of the fake clock, and the waiting screen must see it within its second.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/core/records/errors.hpp"
#include "door/download/web_link.hpp"
#include "tests/support/fakes.hpp"
#include "web/links/link_table.hpp"

namespace tardex::testing {
namespace {

using links::LinkState;
using links::LinkTable;

struct WebLinkSession : ::testing::Test {
  Board board;
  DoorRun run{board};
  Session& s = run.session;
  std::unique_ptr<LinkTable> server;  // the server's side of the same table
  std::vector<std::pair<std::size_t, double>> taken;  // each file taken, and when

  void SetUp() override {
    board.Write("web.cfg", "https://bbs.example.org/files\n");
    TakeWebLinkSettings(s);
    board.Write("restored/A.ZIP", std::string(3000, 'a'));
    board.Write("restored/B.ZIP", std::string(5000, 'b'));
    std::string fault;
    server = LinkTable::Open(board.Path("tardex.db"), fault);
    ASSERT_TRUE(server) << fault;
  }

  std::vector<LinkedFile> Files() const {
    return {LinkedFile{board.Path("restored/A.ZIP"), "A.ZIP", 3000, ""},
            LinkedFile{board.Path("restored/B.ZIP"), "B.ZIP", 5000, ""}};
  }

  std::vector<bool> Serve(std::vector<std::string>& notes) {
    return ServeByLinks(s, Files(), notes, [this](std::size_t i) { taken.emplace_back(i, run.clock.now); });
  }

  LinkState StateOf(long long id) {
    std::string fault;
    return server->FindById(id, fault)->State;
  }

  void Complete(long long id) {
    std::string fault;
    ASSERT_TRUE(server->MarkComplete(id, fault)) << fault;
  }
};

// Each file counts as its own download completes, while the other's link waits on.
TEST_F(WebLinkSession, SeveralLinksOnOneScreenAreEachCountedAsTheyComplete) {
  const double start = run.clock.now;
  std::string fault;
  run.waiter.At(start + 3, [&] { ASSERT_TRUE(server->RecordBytesSent(2, 1200, fault)); });
  run.waiter.At(start + 5.5, [&] { Complete(2); });
  run.waiter.At(start + 9.5, [&] { Complete(1); });
  std::vector<std::string> notes;
  EXPECT_EQ(Serve(notes), (std::vector<bool>{true, true}));
  EXPECT_TRUE(notes.empty());
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0].first, 1u);
  EXPECT_EQ(taken[1].first, 0u);
  // Read about once a second: within a second of each mark.
  EXPECT_GE(taken[0].second, start + 5.5);
  EXPECT_LE(taken[0].second, start + 6.5);
  EXPECT_LE(taken[1].second, start + 10.5);
  const auto rows = RenderRows(run.console.screen);
  const std::string screen = [&] {
    std::string all;
    for (const auto& row : rows) all += row + "\n";
    return all;
  }();
  EXPECT_NE(screen.find("https://bbs.example.org/files/"), std::string::npos);
  EXPECT_NE(screen.find("/A.ZIP"), std::string::npos);
  EXPECT_NE(screen.find("/B.ZIP"), std::string::npos);
  EXPECT_NE(run.console.screen.find("sent:  1200 bytes"), std::string::npos);
  EXPECT_EQ(StateOf(1), LinkState::Complete);
  EXPECT_EQ(StateOf(2), LinkState::Complete);
}

// Q gives up what is left: the links still open close, one already taken stays counted.
TEST_F(WebLinkSession, GivingUpClosesTheLinksNotYetTaken) {
  const double start = run.clock.now;
  run.waiter.At(start + 2.5, [&] { Complete(1); });
  run.waiter.SysopPresses("taken:", Keys("q"));
  std::vector<std::string> notes;
  EXPECT_EQ(Serve(notes), (std::vector<bool>{true, false}));
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(StateOf(1), LinkState::Complete);
  EXPECT_EQ(StateOf(2), LinkState::Closed);
}

// A hang-up throws through the wait as everywhere; no link outlives it.
TEST_F(WebLinkSession, AHangUpClosesEveryLinkOnTheWayOut) {
  const double start = run.clock.now;
  run.waiter.At(start + 2.5, [&] { run.waiter.end_requested = true; });
  std::vector<std::string> notes;
  EXPECT_THROW(Serve(notes), SessionEnd);
  EXPECT_TRUE(taken.empty());
  EXPECT_EQ(StateOf(1), LinkState::Closed);
  EXPECT_EQ(StateOf(2), LinkState::Closed);
}

// Without web.cfg no link is made, and the download fails with a word for the sysop.
TEST_F(WebLinkSession, NoBaseAddressMakesNoLink) {
  ::unlink(board.Path("web.cfg").c_str());
  TakeWebLinkSettings(s);
  std::vector<std::string> notes;
  EXPECT_EQ(Serve(notes), (std::vector<bool>{false, false}));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("web.cfg"), std::string::npos);
  std::string fault;
  EXPECT_FALSE(server->FindById(1, fault));
}

}  // namespace
}  // namespace tardex::testing
