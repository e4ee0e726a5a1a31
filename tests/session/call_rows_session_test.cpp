// The caller's call in the ledger over whole visits: a row from the start of his clock, given its
// end on every way out of the door.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/fakes.hpp"
#include "tests/support/session_texts.hpp"

namespace tardex::testing {
namespace {

// Each call's caller, start and end, in the order begun.
std::vector<std::string> Calls(const Board& board) {
  std::vector<std::string> calls;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(board.Path("tardex.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* query = nullptr;
    sqlite3_prepare_v2(db, "SELECT caller || ' ' || started || ' / ' || ended FROM calls ORDER BY id", -1,
                       &query, nullptr);
    while (query && sqlite3_step(query) == SQLITE_ROW)
      calls.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query, 0)));
    sqlite3_finalize(query);
  }
  sqlite3_close(db);
  return calls;
}

TEST(CallRowsSession, EveryWayOutEndsTheCall) {
  const struct {
    const char* way;
    std::function<void(DoorRun&, Board&)> script;
  } ways[] = {
      {"X at the menu", [](DoorRun& run, Board&) { CallerAnswers(run, {"x\r"}); }},
      {"a hang-up at the menu",
       [](DoorRun& run, Board&) {
         CallerAnswers(run, {});
         FakeLineState* line = run.opener.line.get();
         line->carrier_while = [line] { return line->sent.find(kMenuPrompt) == std::string::npos; };
       }},
      {"a failure after start-up (an area list that is not there)",
       [](DoorRun& run, Board& board) {
         CallerAnswers(run, {"1\r"});
         FakeLineState* line = run.opener.line.get();
         line->carrier_while = [&board] { return !board.Exists("tardex.err"); };
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    Board board;
    DoorRun run(board);
    way.script(run, board);
    run.clock.now = 14 * 3600 + 5 * 60;
    EXPECT_EQ(run.Run(), 0);
    const auto calls = Calls(board);
    ASSERT_EQ(calls.size(), 1u);
    const std::string& call = calls[0];
    // Begun at the caller's clock, ended as he left: an end of the visit's own day and hour.
    EXPECT_NE(call.find(" 2026-12-22 14:05:00 / 2026-12-22 14:"), std::string::npos) << call;
  }
}

}  // namespace
}  // namespace tardex::testing
