// Browsing an area's list and asking for a file, in whole sessions over fake devices: the list's
// columns and pages, the help screen, the per-run allowance, the catalogue search and its notices.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "door/catalogue/new_files.hpp"
#include "door/screens/pictures.hpp"
#include "formats/first_seen.hpp"
#include "tests/support/fakes.hpp"
#include "tests/support/session_texts.hpp"

namespace tardex::testing {
namespace {

const std::string kPagePrompt = " Press any Key to Continue or Q to Quit ";
const std::string kEndPrompt = "PRESS ANY KEY TO CONTINUE";
const std::string kSearching = "               SEARCHING                   ";

std::string Pad(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// One line of an area list: the name in 1-14, 15-18 hidden, size 19-28, date 29-36, 37-38 and the
// description in 39-78, and from 79 on nothing shown.
std::string ListLine(const std::string& name, const std::string& description) {
  return Pad(name, 14) + "####" + Pad("    12345", 10) + "03-14-94" + "| " + Pad(description, 40) + "HIDDEN";
}

// FILE0001.ZIP and so on.
std::string FileName(int i) {
  std::string digits = std::to_string(i);
  return "FILE" + std::string(4 - digits.size(), '0') + digits + ".ZIP";
}

// The screens of a session as the caller saw them: each one from a clear to the next.
std::vector<std::string> Screens(const std::string& caller) {
  std::vector<std::string> screens;
  std::size_t at = caller.find("\x1b[2J");
  while (at != std::string::npos) {
    const std::size_t next = caller.find("\x1b[2J", at + 1);
    screens.push_back(caller.substr(at, next == std::string::npos ? std::string::npos : next - at));
    at = next;
  }
  return screens;
}

struct CatalogueSession : ::testing::Test {
  Board board;
  std::unique_ptr<DoorRun> door = std::make_unique<DoorRun>(board);

  void WriteList(const std::string& name, const std::vector<std::string>& lines) {
    board.Write(name, CrLf(lines));
  }
  // Scripted answers, each typed once its cue has appeared after the previous cue.
  void Script(std::initializer_list<std::pair<std::string, std::string>> steps) {
    for (const auto& [cue, bytes] : steps) door->waiter.CallerTypes(cue, bytes);
  }
  // Runs `change` while the title screen waits for its key, then presses the key.
  void AtTheTitle(std::function<void()> change) {
    door->waiter.At(door->clock.now + 0.5, [this, change] {
      change();
      if (door->session.Values.Run.LocalMode)
        door->console.keys.push_back(Key::Char(' '));
      else
        door->opener.line->incoming.push_back(' ');
    });
  }
};

// ---- The area list ----

TEST_F(CatalogueSession, AThreeLineEntryShowsItsColumnsInItsColours) {
  const std::string first =
      "ABCDEFGHIJKLMN!!!!0123456789abcdefghXY" + std::string("D") + std::string(38, 'd') + "E" + "HIDDEN";
  const std::string second =
      "HIDDEN HIDDEN HIDDEN HIDDEN HIDDEN !PQ" + std::string("C") + std::string(38, 'c') + "F" + "HIDDEN";
  // Short lines show only what they have; the blank before the date piece still goes out.
  WriteList("AREA1.LST", {first, second, "third line, never shown", "SHORTNAME.ZIP!!X", "abc", "",
                          "x\x1b]0;owned\x07", "", ""});
  Script({{kAnyKey, " "}, {kMenuPrompt, "1\r"}, {kEndPrompt, "\r"}, {kMenuPrompt, "X\r"}});
  door->Run();
  const std::string caller = door->Caller();
  const std::string entry = kGreen + "\x1b[4H\x1b[2CABCDEFGHIJKLMN" + kMagenta + "0123456789" + kWhite +
                            " abcdefgh" + kMagenta + "XY" + kYellow + "D" + std::string(38, 'd') + "E" +
                            kMagenta + "\x1b[5H\x1b[2C" + std::string(33, ' ') + "PQ" + kYellow + "C" +
                            std::string(38, 'c') + "F" + kRed + "\x1b[6H\x1b[1C" + std::string(79, '*');
  EXPECT_NE(caller.find(entry), std::string::npos);
  const std::string short_entry = kGreen + "\x1b[7H\x1b[2CSHORTNAME.ZIP!" + kMagenta + kWhite + " " +
                                  kMagenta + kYellow + kMagenta + "\x1b[8H\x1b[2C" + std::string(33, ' ') +
                                  kYellow + kRed + "\x1b[9H\x1b[1C" + std::string(79, '*');
  EXPECT_NE(caller.find(short_entry), std::string::npos);
  // The title centred on the top row; the end prompt in the colour last chosen, the separator's.
  EXPECT_NE(caller.find(kWhite + "\x1b[1H\x1b[30C ****** " + kGreen + "Games" + kWhite + " ****** "),
            std::string::npos);
  EXPECT_NE(caller.find(std::string(79, '*') + "\x1b[22H\x1b[27C" + kEndPrompt), std::string::npos);

  const auto list = Screens(caller.substr(0, caller.find(kEndPrompt) + kEndPrompt.size())).back();
  const auto rows = RenderRows(list);
  EXPECT_EQ(rows[1], Pad(std::string(30, ' ') + " ****** Games ****** ", 80));
  EXPECT_EQ(rows[4], Pad("  ABCDEFGHIJKLMN0123456789 abcdefghXYD" + std::string(38, 'd') + "E", 80));
  EXPECT_EQ(rows[5], Pad(std::string(35, ' ') + "PQC" + std::string(38, 'c') + "F", 80));
  EXPECT_EQ(rows[6], " " + std::string(79, '*'));
  EXPECT_EQ(rows[7], Pad("  SHORTNAME.ZIP! ", 80));
  EXPECT_EQ(rows[8], std::string(80, ' '));
  EXPECT_EQ(rows[22].substr(27, kEndPrompt.size()), kEndPrompt);
  EXPECT_EQ(caller.find("HIDDEN"), std::string::npos);
  EXPECT_EQ(caller.find("third line"), std::string::npos);
  EXPECT_EQ(caller.find("!!!!"), std::string::npos);
  // The list's bytes reach the caller as they are; the sysop's terminal does not obey them.
  EXPECT_NE(caller.find(kGreen + "\x1b[10H\x1b[2Cx\x1b]0;owned\x07"), std::string::npos);
  EXPECT_NE(door->console.screen.find("\x1b[10H\x1b[2Cx?]0;owned\x07"), std::string::npos);
  EXPECT_EQ(door->console.screen.find("\x1b]0;owned"), std::string::npos);
}

TEST_F(CatalogueSession, PagesBreakWhereTheScreenIsFull) {
  const struct {
    std::string bbs_type;
    int entries;
    std::vector<std::vector<int>> pages;  // the rows of each page's entries
  } cases[] = {
      {"WILDCAT", 6, {{4, 7, 10, 13, 16, 19}, {}}},
      {"WILDCAT", 14, {{4, 7, 10, 13, 16, 19}, {2, 5, 8, 11, 14, 17, 20}, {2}}},
      {"RBBS", 9, {{4, 6, 8, 10, 12, 14, 16, 18, 20}, {}}},
      {"rbbs", 21, {{4, 6, 8, 10, 12, 14, 16, 18, 20}, {2, 4, 6, 8, 10, 12, 14, 16, 18, 20}, {2, 4}}},
      {"RBBS", 1, {{4}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bbs_type + ", " + std::to_string(c.entries) + " entries");
    const bool one_line = c.bbs_type == "RBBS" || c.bbs_type == "rbbs";
    Board b;
    b.SetSettingsLine(12, c.bbs_type);
    std::vector<std::string> lines;
    for (int i = 1; i <= c.entries; ++i) {
      const std::string name = FileName(i);
      lines.push_back(ListLine(name, "Entry " + std::to_string(i)));
      if (!one_line) lines.insert(lines.end(), {std::string(36, ' ') + "| more about " + name, "-"});
    }
    b.Write("AREA1.LST", CrLf(lines));
    DoorRun run(b);
    CallerAnswers(run, {"1\r"});
    for (std::size_t p = 1; p < c.pages.size(); ++p) run.waiter.CallerTypes(kPagePrompt, "\r");
    run.waiter.CallerTypes(kEndPrompt, "\r");
    run.waiter.CallerTypes(kMenuPrompt, "X\r");
    run.Run();
    const std::string caller = run.Caller();
    const std::string viewing = caller.substr(caller.find(kWhite + "\x1b[1H"), caller.find(kEndPrompt));
    EXPECT_EQ(Count(viewing, kPagePrompt), c.pages.size() - 1);
    ASSERT_NE(caller.find(kEndPrompt), std::string::npos);

    // Page by page: the title only on the first, the entries on their rows, the prompt on row 23.
    const auto screens = Screens(caller.substr(0, caller.find(kEndPrompt) + kEndPrompt.size()));
    ASSERT_GE(screens.size(), c.pages.size());
    int number = 0;
    for (std::size_t p = 0; p < c.pages.size(); ++p) {
      const auto rows = RenderRows(screens[screens.size() - c.pages.size() + p]);
      SCOPED_TRACE("page " + std::to_string(p + 1));
      EXPECT_EQ(rows[1].find("****** Games ******") != std::string::npos, p == 0);
      std::vector<int> entry_rows;
      for (int r = 1; r <= 23; ++r) {
        if (rows[r].substr(2, 4) == "FILE") {
          entry_rows.push_back(r);
          EXPECT_EQ(rows[r].substr(2, 12), FileName(++number));
          EXPECT_EQ(rows[r + 1 + (one_line ? 0 : 1)], " " + std::string(79, '*'));
          if (!one_line) {
            EXPECT_EQ(rows[r + 1].substr(35, 14), "| more about F");
          }
        }
      }
      EXPECT_EQ(entry_rows, c.pages[p]);
      const bool last = p + 1 == c.pages.size();
      EXPECT_EQ(rows[23].substr(23, kPagePrompt.size()) == kPagePrompt, !last);
      EXPECT_EQ(rows[22].substr(27, kEndPrompt.size()) == kEndPrompt, last);
    }
    EXPECT_EQ(number, c.entries);
  }
}

// What the door writes is gathered: a page reaches the caller's line in one piece and its prompt,
// shown after the page has stood for two seconds, in the next; all of it is there by the time the
// door waits.
TEST_F(CatalogueSession, APageReachesTheCallerInOneWriteBeforeTheDoorWaits) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 14; ++i)
    lines.insert(lines.end(), {ListLine(FileName(i), "Entry " + std::to_string(i)),
                               std::string(36, ' ') + "| more about it", "-"});
  WriteList("AREA1.LST", lines);
  std::vector<std::string> sent_at_waits;
  std::vector<std::size_t> held_at_waits;
  door->waiter.on_wait = [this, &sent_at_waits, &held_at_waits] {
    sent_at_waits.push_back(door->opener.line->sent);
    held_at_waits.push_back(door->session.Devices.Line ? door->session.Devices.Line->Unsent() : 0);
  };
  Script({{kAnyKey, " "},
          {kMenuPrompt, "1\r"},
          {kPagePrompt, "\r"},
          {kPagePrompt, "\r"},
          {kEndPrompt, "\r"},
          {kMenuPrompt, "X\r"}});
  door->Run();

  // The pages hold entries 1-6, 7-13 and 14; each is one write, and its prompt the one after.
  const auto& writes = door->opener.line->writes;
  const std::pair<int, int> pages[] = {{1, 6}, {7, 13}, {14, 14}};
  for (const auto& [first, last] : pages) {
    SCOPED_TRACE("the page of entries " + std::to_string(first) + " to " + std::to_string(last));
    const auto write = std::find_if(writes.begin(), writes.end(), [&](const std::string& w) {
      return w.find(FileName(first)) != std::string::npos;
    });
    ASSERT_NE(write, writes.end());
    EXPECT_NE(write->find(FileName(last)), std::string::npos);
    const std::string& prompt = last == 14 ? kEndPrompt : kPagePrompt;
    ASSERT_NE(write + 1, writes.end());
    EXPECT_NE((write->find(prompt) != std::string::npos ? *write : *(write + 1)).find(prompt),
              std::string::npos);
  }
  // Nothing the door wrote is still held when it waits; the prompt is the last thing sent.
  ASSERT_FALSE(held_at_waits.empty());
  EXPECT_EQ(std::count(held_at_waits.begin(), held_at_waits.end(), 0u), held_at_waits.size());
  for (const std::string& prompt : {kMenuPrompt, kPagePrompt, kEndPrompt}) {
    EXPECT_TRUE(std::any_of(sent_at_waits.begin(), sent_at_waits.end(), [&](const std::string& sent) {
      return sent.size() >= prompt.size() &&
             sent.compare(sent.size() - prompt.size(), prompt.size(), prompt) == 0;
    })) << prompt;
  }
  // The whole viewing took a handful of writes, not one or more per line of the screens.
  EXPECT_LT(writes.size(), 20u);
}

TEST_F(CatalogueSession, OnlyAQAtAPagePromptEndsTheViewing) {
  const struct {
    std::string answer;
    bool quits;
  } cases[] = {{"Q", true}, {"q", true}, {"QUIT", false}, {" Q", false}, {"Q ", false}, {"", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE("answer \"" + c.answer + "\"");
    Board b;
    b.SetSettingsLine(12, "RBBS");
    std::vector<std::string> lines;
    for (int i = 1; i <= 10; ++i) lines.push_back(ListLine("ENTRY" + std::to_string(i) + ".ZIP", "x"));
    b.Write("AREA1.LST", CrLf(lines));
    DoorRun run(b);
    CallerAnswers(run, {"1\r"});
    run.waiter.CallerTypes(kPagePrompt, c.answer + "\r");
    if (!c.quits) run.waiter.CallerTypes(kEndPrompt, "\r");
    run.waiter.CallerTypes(kMenuPrompt, "X\r");
    run.Run();
    const std::string caller = run.Caller();
    EXPECT_EQ(caller.find("ENTRY10.ZIP") != std::string::npos, !c.quits);
    EXPECT_EQ(caller.find(kEndPrompt) != std::string::npos, !c.quits);
    // The prompt's answer is followed by a cleared screen, then (after Q) the menu.
    const auto after = caller.substr(caller.find(kPagePrompt));
    EXPECT_LT(after.find("\x1b[2J"), after.find(kMenuPrompt));
    EXPECT_EQ(Count(caller, kMenuPrompt), 2u);
    EXPECT_NE(caller.find(kLeaving), std::string::npos);
  }
}

TEST_F(CatalogueSession, AnEmptyListShowsTheTitleAndTheEndPrompt) {
  board.Write("AREA2.LST", "");
  Script({{kAnyKey, " "}, {kMenuPrompt, "2\r"}, {kEndPrompt, "\r"}, {kMenuPrompt, "X\r"}});
  door->Run();
  const std::string caller = door->Caller();
  EXPECT_NE(caller.find(kWhite + "\x1b[1H\x1b[28C ****** " + kGreen + "Utilities" + kWhite + " ****** " +
                        "\x1b[22H\x1b[27C" + kEndPrompt),
            std::string::npos);
}

// The caller leaves as from any failure after the title; the sysop finds what failed in
// tardex.err and under the leaving message.
TEST_F(CatalogueSession, AListThatCannotBeReadEndsTheSession) {
  const struct {
    const char* what;
    std::string content;  // empty: no list at all
    const char* shown;    // what the caller still saw before the end
    std::string code;     // of the failure, and its message with the list's path in it
    std::string message;
  } cases[] = {
      {"no list file", "", "OFFLINE AREA SELECTION", "53",
       "File not found: AREA1.LST: No such file or directory"},
      {"ends after an entry's first line", CrLf({ListLine("ONE.ZIP", "a"), "", "", ListLine("TWO.ZIP", "b")}),
       "ONE.ZIP", "62", "AREA1.LST: the list ends inside an entry"},
      {"ends after an entry's second line",
       CrLf({ListLine("ONE.ZIP", "a"), "", "", ListLine("TWO.ZIP", "b"), ""}), "ONE.ZIP", "62",
       "AREA1.LST: the list ends inside an entry"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    if (!c.content.empty()) b.Write("AREA1.LST", c.content);
    DoorRun run(b);
    CallerAnswers(run, {"1\r"});
    EXPECT_EQ(run.Run(), 0);
    const std::string caller = run.Caller();
    EXPECT_NE(caller.find(c.shown), std::string::npos);
    EXPECT_EQ(caller.find("TWO.ZIP"), std::string::npos);
    EXPECT_EQ(caller.find(kEndPrompt), std::string::npos);
    EXPECT_NE(caller.find(kLeaving), std::string::npos);
    EXPECT_EQ(caller.find("ERROR"), std::string::npos);
    EXPECT_TRUE(run.opener.line->closed);

    std::string message = c.message;
    message.replace(message.find("AREA1.LST"), 9, b.Path("AREA1.LST"));
    const std::string log = b.Read("tardex.err");
    EXPECT_EQ(Count(log, "\r\n"), 1u);
    EXPECT_EQ(log.rfind("TAPE D/L  ERROR " + c.code + " at line 0 on 12-22-2026 at 14:00:", 0), 0u) << log;
    EXPECT_EQ(log.substr(log.find(" ", log.find(" at 14:") + 4)), " " + message + "\r\n") << log;
    const std::string& screen = run.console.screen;
    const auto note = screen.find("TAPE D/L  ERROR " + c.code + ": " + message + "\r\n");
    EXPECT_NE(note, std::string::npos);
    EXPECT_GT(note, screen.find(kLeaving));
  }
}

// A caller who hangs up as the failure is logged takes the leaving message with him; the sysop's
// note of what failed still follows the carrier's loss.
TEST_F(CatalogueSession, AFailureStillReachesTheSysopWhenTheCallerLeavesWithIt) {
  Board b;
  DoorRun run(b);
  CallerAnswers(run, {"1\r"});
  run.opener.line->carrier_while = [&b] { return !b.Exists("tardex.err"); };
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.Caller().find(kLeaving), std::string::npos);
  EXPECT_NE(b.Read("tardex.err").find("ERROR 53 at line 0"), std::string::npos) << b.Read("tardex.err");
  const std::string& screen = run.console.screen;
  const auto dropped = screen.find("Carrier Dropped");
  const auto note = screen.find("TAPE D/L  ERROR 53: File not found: " + b.Path("AREA1.LST"));
  ASSERT_NE(dropped, std::string::npos) << screen;
  ASSERT_NE(note, std::string::npos) << screen;
  EXPECT_GT(note, dropped);
}

// ---- Help and the per-run allowance ----

struct Variant {
  std::string login;
  std::string graphics;
  bool colour;
};
const Variant kVariants[] = {
    {"REMOTE", "COLOR", true}, {"REMOTE", "MONO", true},  // a caller over the modem always gets colour
    {"LOCAL", "COLOR", true},  {"LOCAL", "MONO", false}, {"LOCAL", "color", false}, {"LOCAL", "", false},
};

TEST_F(CatalogueSession, HelpIsDrawnInTheCallersVariantAndTheMenuComesBackFresh) {
  for (const auto& v : kVariants) {
    SCOPED_TRACE(v.login + " " + v.graphics);
    Board b;
    b.SetCallerLine(kLoginType, v.login);
    b.SetCallerLine(kGraphicsMode, v.graphics);
    DoorRun run(b);
    const bool local = v.login == "LOCAL";
    if (local) {
      run.console.keys = {Key::Char(' ')};
      run.waiter.SysopPresses(kMenuPrompt, Keys("h\r"));
      run.waiter.SysopPresses(kAnyKey, Keys("k"));
      run.waiter.SysopPresses(kMenuPrompt, Keys("X\r"));
    } else {
      run.waiter.CallerTypes(kAnyKey, " ");
      run.waiter.CallerTypes(kMenuPrompt, "h\r");
      run.waiter.CallerTypes(kAnyKey, "k");
      run.waiter.CallerTypes(kMenuPrompt, "X\r");
    }
    run.Run();
    // The board's own console sees the session in both cases; the line only when remote.
    const std::string& seen = local ? run.console.screen : run.opener.line->sent;
    std::string help = CrLf(screens::HelpScreen(v.colour));
    // The colour picture's last line leaves the cursor on row 23, the foot of the sysop's window,
    // where its line end is a CR alone so that the window does not scroll.
    if (local && v.colour) help.replace(help.size() - 2, 2, "\r");
    const auto at = seen.find(help);
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(seen.find(CrLf(screens::HelpScreen(!v.colour))), std::string::npos);
    if (local) {
      EXPECT_EQ(run.Caller(), "");
    }
    // Cleared before it, waited on after it, and the whole menu drawn on a cleared screen again.
    const std::string before = seen.substr(0, at);
    EXPECT_GT(before.rfind("\x1b[2J"), before.rfind(kMenuPrompt));
    const std::string after = seen.substr(at + help.size());
    const auto key = after.find(kAnyKey), clear = after.find("\x1b[2J"),
               title = after.find(" OFFLINE AREA SELECTION ");
    EXPECT_LT(key, clear);
    EXPECT_LT(clear, title);
    EXPECT_LT(title, after.find(kMenuPrompt));
  }
}

TEST_F(CatalogueSession, TheRatioNoticeEndsTheVisitOnceTheRunsFilesAreUsedUp) {
  for (const auto& v : kVariants) {
    for (float sent : {9.0f, 10.0f}) {  // DownloadsAllowed is 10
      SCOPED_TRACE(v.login + " " + v.graphics + ", files sent " + std::to_string(sent));
      Board b;
      b.SetCallerLine(kLoginType, v.login);
      b.SetCallerLine(kGraphicsMode, v.graphics);
      b.SetCallerLine(kDownloadsToday, "0");
      DoorRun run(b);
      const bool local = v.login == "LOCAL";
      run.waiter.At(run.clock.now + 0.5, [&run, sent, local] {
        run.session.Tally.SessionDownloads = sent;  // as if the transfers of this run had gone through
        if (local)
          run.console.keys.push_back(Key::Char(' '));
        else
          run.opener.line->incoming.push_back(' ');
      });
      const bool refused = sent >= 10;
      const std::vector<std::pair<std::string, std::string>> script =
          refused ? std::vector<std::pair<std::string, std::string>>{{kMenuPrompt, "D\r"}, {kAnyKey, "k"}}
                  : std::vector<std::pair<std::string, std::string>>{
                        {kMenuPrompt, "D\r"}, {kFilePrompt, "q\r"}, {kMenuPrompt, "x\r"}};
      for (const auto& [cue, typed] : script) {
        if (local)
          run.waiter.SysopPresses(cue, Keys(typed));
        else
          run.waiter.CallerTypes(cue, typed);
      }
      EXPECT_EQ(run.Run(), 0);
      const std::string& seen = local ? run.console.screen : run.opener.line->sent;
      const std::string notice = CrLf(screens::RatioNotice(v.colour));
      const auto at = seen.find(notice);
      EXPECT_EQ(at != std::string::npos, refused);
      EXPECT_EQ(seen.find(CrLf(screens::RatioNotice(!v.colour))), std::string::npos);
      // Refused before any prompt; the key, then the leaving message.
      EXPECT_EQ(seen.find(kFilePrompt) == std::string::npos, refused);
      if (refused) {
        const std::string after = seen.substr(at + notice.size());
        EXPECT_LT(after.find(kAnyKey), after.find(kLeaving));
        EXPECT_EQ(after.find(kMenuPrompt), std::string::npos);
      }
      EXPECT_NE(seen.find(kLeaving), std::string::npos);
    }
  }
}

// ---- The file request ----

// A catalogue line in the fixed columns.
std::string Entry(const std::string& name, const std::string& ext, const std::string& size) {
  return Pad(name, 8) + " " + Pad(ext, 3) + std::string(11 - size.size(), ' ') + size + "  03-14-94  remark";
}

// The four catalogues; the third belongs to an area of level 50, above the caller's 20.
void WriteCatalogues(Board& b) {
  b.Write("TLIST1.TXT", CrLf({Entry("OTHER", "ZIP", "10"), Entry("GAMES", "ZIP", "12,345"),
                              Entry("README", "", "812"), Entry("MY FILE", "TXT", "100")}));
  b.Write("TLIST2.TXT", CrLf({Entry("EMPTY", "TXT", "0"), Entry("ZEROS", "TXT", "00")}) + "NOEOL    TXT  77");
  b.Write("TLIST3.TXT", CrLf({Entry("GAMES", "ZIP", "99"), Entry("SUNSET", "GIF", "2048")}));
  b.Write("TLIST4.TXT", "");
}

struct FileRequestSession : CatalogueSession {
  void SetUp() override { WriteCatalogues(board); }
  // Types `name` at the request's prompt, then whatever the next steps ask for, then leaves.
  std::string Request(const std::string& name,
                      std::initializer_list<std::pair<std::string, std::string>> then) {
    Script({{kAnyKey, " "}, {kMenuPrompt, "D\r"}, {kFilePrompt, name + "\r"}});
    for (const auto& [cue, bytes] : then) door->waiter.CallerTypes(cue, bytes);
    door->waiter.CallerTypes(kMenuPrompt, "X\r");
    EXPECT_EQ(door->Run(), 0);
    return door->Caller();
  }
};

TEST_F(FileRequestSession, AFoundFileShowsItsSizeInTheBoxAndGoesOnToTheProtocol) {
  const std::string caller = Request("games.zip", {{kProtocolPrompt, "Q\r"}});
  const std::string searching = kRed + "\x1b[17H\x1b[20C" + kSearching + kBlackOnWhite;
  const std::string expected = "\x1b[40m\x1b[2J\x1b[1H\r" + kYellow + std::string(79, ' ') + "\r\n" +
                               CrLf(screens::FileInfoBox(true)) + kGreen + "\x1b[17H\x1b[24C" + kFilePrompt +
                               kBlackOnWhite + "\x1b[7H\x1b[36Cgames.zip\r\n\x1b[22H\x1b[1C" + searching +
                               "\x1b[8H\x1b[36C12,345" + kRed + "\x1b[17H\x1b[1C" + std::string(80, ' ') +
                               kMagenta + "\x1b[17H\x1b[26C" + kProtocolPrompt;
  EXPECT_NE(caller.find(expected), std::string::npos);
  // Found in the first catalogue: one search only, and the one in the third is never reached.
  EXPECT_EQ(Count(caller, kSearching), 1u);
  EXPECT_EQ(caller.find("\x1b[8H\x1b[36C99"), std::string::npos);
  const auto rows = RenderRows(caller.substr(0, caller.find(kProtocolPrompt)));
  EXPECT_EQ(rows[7].substr(19, 26), "\xba Filename  :    games.zip");
  EXPECT_EQ(rows[8].substr(19, 23), "\xba Size      :    12,345");
  EXPECT_EQ(rows[17], std::string(80, ' '));
}

// On a telnet line a write the caller has not acknowledged can hold the next one back: the
// answer to a name goes out as the word SEARCHING, shown while the catalogues are read, and then
// the rest of the answer in one piece.
TEST_F(FileRequestSession, TheAnswerToANameIsTwoWrites) {
  Request("nosuch.zip", {{kAnyKey, " "}, {kFilePrompt, "Q\r"}});
  const auto& writes = door->opener.line->writes;
  const auto holding = [&writes](const std::string& text, std::size_t from) {
    std::size_t i = from;
    while (i < writes.size() && writes[i].find(text) == std::string::npos) ++i;
    return i;
  };
  const std::size_t searching = holding(kSearching, 0);
  const std::size_t answer = holding(kAnyKey, searching);
  ASSERT_LT(answer, writes.size());
  EXPECT_EQ(answer, searching + 1);
  EXPECT_EQ(Count(writes[answer], kSearching), 3u);  // the word again for catalogues 2 to 4
  EXPECT_NE(writes[answer].find("Sorry nosuch.zip was not found"), std::string::npos);
}

TEST_F(FileRequestSession, NamesAreMatchedByTheCatalogueRules) {
  const struct {
    std::string typed;
    int searches;      // catalogues searched; 5 means none matched
    std::string size;  // shown in the box on a match
  } cases[] = {
      {"GAMES.ZIP", 1, "12,345"},
      {"GaMeS.zIp", 1, "12,345"},
      // A file without an extension, with its dot or without it.
      {"README.", 1, "812"},
      {"readme", 1, "812"},
      {"README..", 5, ""},
      {"myfile.txt", 1, "100"},
      {"MY FILE.TXT", 5, ""},
      {" GAMES.ZIP", 5, ""},
      {"GAMES.ZIP ", 5, ""},
      {"zeros.txt", 2, "00"},
      {"NOEOL.TXT", 2, "77"},
      {"", 5, ""},
      {" Q", 5, ""},
      {"q;x", 5, ""},  // only the q is the answer, the x is typed for the menu
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("typed \"" + c.typed + "\"");
    Board b;
    WriteCatalogues(b);
    DoorRun run(b);
    CallerAnswers(run, {"D\r"});
    run.waiter.CallerTypes(kFilePrompt, c.typed + "\r");
    const bool quit = c.typed == "q;x";
    const bool found = c.searches <= 4;
    if (found) run.waiter.CallerTypes(kProtocolPrompt, "Q\r");
    if (!found && !quit) {
      run.waiter.CallerTypes(kAnyKey, " ");
      run.waiter.CallerTypes(kFilePrompt, "Q\r");
    }
    if (!quit) run.waiter.CallerTypes(kMenuPrompt, "X\r");
    EXPECT_EQ(run.Run(), 0);
    const std::string caller = run.Caller();
    EXPECT_EQ(Count(caller, kSearching), quit ? 0u : static_cast<std::size_t>(std::min(c.searches, 4)));
    if (found) {
      EXPECT_NE(caller.find("\x1b[8H\x1b[36C" + c.size + kRed + "\x1b[17H\x1b[1C"), std::string::npos);
    } else if (!quit) {
      const std::string message = "Sorry " + c.typed + " was not found";
      const int column = 40 - static_cast<int>(message.size() / 2);
      EXPECT_NE(caller.find("\x1b[12H\x1b[" + std::to_string(column) + "C" + message + "\r\n"),
                std::string::npos);
      // A fresh request follows: cleared, the box and the prompt again.
      EXPECT_EQ(Count(caller, kFilePrompt), 2u);
      const auto after = caller.substr(caller.find(message));
      EXPECT_LT(after.find(kAnyKey), after.find("\x1b[2J"));
      EXPECT_LT(after.find("\x1b[2J"), after.find(screens::FileInfoBox(true)[0]));
    }
    EXPECT_EQ(caller.find(kProtocolPrompt) != std::string::npos, found);
    EXPECT_EQ(Count(caller, kMenuPrompt), 2u);
    EXPECT_NE(caller.find(kLeaving), std::string::npos);
  }
}

TEST_F(FileRequestSession, ASizeOfZeroAloneIsAnEmptyEntry) {
  const std::string caller = Request("empty.txt", {{kAnyKey, " "}, {kFilePrompt, "Q\r"}});
  EXPECT_NE(caller.find("\x1b[8H\x1b[36C0" + kRed + "\x1b[17H\x1b[1C" + std::string(80, ' ')),
            std::string::npos);
  EXPECT_NE(caller.find("EMPTY.TXT is found to be EMPTY, Sysop was Notified !"), std::string::npos);
  EXPECT_EQ(caller.find(kProtocolPrompt), std::string::npos);
}

TEST_F(FileRequestSession, AMatchAboveTheCallersLevelIsRefusedWithBothNumbers) {
  const std::string caller = Request("sunset.gif", {{kAnyKey, " "}});
  EXPECT_EQ(Count(caller, kSearching), 3u);
  EXPECT_NE(caller.find("IT TAKES AT LEAST A SEC. LEVEL OF  50 TO ENTER !!!"), std::string::npos);
  EXPECT_NE(caller.find("AND YOU SECURITY LEVEL IS ONLY 20"), std::string::npos);
  EXPECT_EQ(caller.find("\x1b[8H\x1b[36C2048"), std::string::npos);  // the size is not shown
  EXPECT_EQ(caller.find(kProtocolPrompt), std::string::npos);
  // Straight back to the menu after the key.
  const auto after = caller.substr(caller.find("IS ONLY 20"));
  EXPECT_LT(after.find(kAnyKey), after.find(kMenuPrompt));
  EXPECT_EQ(after.find(kFilePrompt), std::string::npos);
}

TEST_F(FileRequestSession, QuitGoesBackToTheMenuWithoutASearch) {
  const std::string caller = Request("q", {});
  EXPECT_EQ(Count(caller, kSearching), 0u);
  EXPECT_NE(caller.find("q\r\n\x1b[22H\x1b[1C"), std::string::npos);
  EXPECT_EQ(Count(caller, kMenuPrompt), 2u);
}

TEST_F(FileRequestSession, AWideOrUnprintableNameIsSearchedAndShownHarmlessly) {
  // The line keeps 255 characters; C1 bytes may reach the name, other controls do not, and DEL
  // erases as Backspace does.
  const std::string typed = std::string(250, 'A') +
                            "\x9b"
                            "2JX\x7f" +
                            std::string(50, 'B');
  const std::string kept = std::string(250, 'A') +
                           "\x9b"
                           "2JBB";
  const std::string caller = Request(typed, {{kAnyKey, " "}, {kFilePrompt, "q\r"}});
  EXPECT_EQ(Count(caller, kSearching), 4u);
  // Too wide to centre: it starts at the left edge of row 12.
  const std::string message = "Sorry " + kept + " was not found";
  EXPECT_NE(caller.find("\x1b[12H\x1b[0C" + message + "\r\n"), std::string::npos);
  const std::string& screen = door->console.screen;
  EXPECT_EQ(screen.find("\x9b"
                        "2J"),
            std::string::npos);
  EXPECT_NE(screen.find("Sorry " + std::string(250, 'A') + "?2JBB was"), std::string::npos);
}

TEST_F(FileRequestSession, ACatalogueThatCannotBeReadEndsTheSession) {
  const struct {
    const char* what;
    std::function<void(Board&)> spoil;
  } cases[] = {
      {"gone", [](Board& b) { std::remove(b.Path("TLIST2.TXT").c_str()); }},
      {"a folder",
       [](Board& b) {
         std::remove(b.Path("TLIST2.TXT").c_str());
         ::mkdir(b.Path("TLIST2.TXT").c_str(), 0755);
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    WriteCatalogues(b);
    DoorRun run(b);
    // Start-up makes a missing catalogue, so the catalogue goes while the title is up.
    run.waiter.At(run.clock.now + 0.5, [&] {
      c.spoil(b);
      run.opener.line->incoming.push_back(' ');
    });
    run.waiter.CallerTypes(kMenuPrompt, "D\r");
    run.waiter.CallerTypes(kFilePrompt, "nowhere.zip\r");
    EXPECT_EQ(run.Run(), 0);
    const std::string caller = run.Caller();
    EXPECT_EQ(Count(caller, kSearching), 2u);
    EXPECT_EQ(caller.find("was not found"), std::string::npos);
    EXPECT_NE(caller.find(kLeaving), std::string::npos);
    EXPECT_TRUE(run.opener.line->closed);
  }
}

// ---- Finding a file by a wildcard name or by words ----

const std::string kListTitle = " ****** " + std::string("Files for ");
const std::string kPickHint = "Type a file's number to take it";

// The screen the caller saw last before the `nth` (from 1) page prompt of the list.
std::vector<std::string> ListPage(const std::string& caller, std::size_t nth) {
  std::size_t at = 0;
  for (std::size_t i = 0; i < nth; ++i) at = caller.find(kPagePrompt, at) + 1;
  const std::string before = caller.substr(0, at - 1 + kPagePrompt.size());
  return RenderRows(Screens(before).back());
}

TEST_F(FileRequestSession, AWildcardListsTheMatchesOfTheAreasTheCallerMayEnter) {
  // GAMES.ZIP of the third catalogue belongs to an area above the caller's level.
  const std::string caller = Request("*.zip", {{kPagePrompt, "q\r"}, {kFilePrompt, "Q\r"}});
  EXPECT_EQ(Count(caller, kSearching), 4u);
  const auto rows = ListPage(caller, 1);
  EXPECT_EQ(rows[1], Pad(std::string(25, ' ') + " ****** Files for *.zip ****** ", 80));
  EXPECT_EQ(rows[2], Pad(std::string(34, ' ') + "2 files found", 80));
  EXPECT_EQ(rows[4], Pad("    1  OTHER.ZIP              10  Games", 80));
  EXPECT_EQ(rows[5], Pad("    2  GAMES.ZIP          12,345  Games", 80));
  EXPECT_EQ(rows[6], std::string(80, ' '));
  EXPECT_EQ(rows[22].find(kPickHint), 25u);
  EXPECT_EQ(rows[23].substr(23, kPagePrompt.size()), kPagePrompt);
  EXPECT_EQ(caller.find("  99  "), std::string::npos);
  // The sysop's catalogue text reaches the caller in its colours.
  EXPECT_NE(caller.find(kWhite + "\x1b[4H\x1b[1C   1  " + kGreen + "OTHER.ZIP     " + kMagenta),
            std::string::npos);
  // Q goes back to a fresh request.
  EXPECT_EQ(Count(caller, kFilePrompt), 2u);
  EXPECT_EQ(caller.find(kProtocolPrompt), std::string::npos);
  EXPECT_EQ(caller.find("was not found"), std::string::npos);
}

// Several names make a batch: each found name with its size and area, each the caller may not have
// left out with the single file's reason; Q takes none, and nothing is restored.
TEST_F(FileRequestSession, SeveralNamesMakeABatchThatShowsWhatIsLeftOut) {
  const std::string caller = Request("games.zip sunset.gif empty.txt nosuch.zip other.zip GAMES.ZIP",
                                     {{"Your choice: ", "Q\r"}, {kFilePrompt, "Q\r"}});
  const auto rows = RenderRows(caller.substr(0, caller.find("Your choice: ") + 13));
  EXPECT_NE(rows[1].find("****** Your batch: 6 files ******"), std::string::npos);
  EXPECT_EQ(rows[3], Pad("    1  GAMES.ZIP          12,345  Games", 80));
  EXPECT_EQ(rows[4], Pad("    2  SUNSET.GIF                 left out: SECURITY LEVEL TOO LOW FOR ITS AREA", 80));
  EXPECT_EQ(rows[5], Pad("    3  EMPTY.TXT                  left out: is found to be EMPTY", 80));
  EXPECT_EQ(rows[6], Pad("    4  nosuch.zip                 left out: was not found", 80));
  EXPECT_EQ(rows[7], Pad("    5  OTHER.ZIP              10  Games", 80));
  EXPECT_EQ(rows[8], Pad("    6  GAMES.ZIP                  left out: named twice", 80));
  // A size reads as the single file's plan reads it: "12,345" is 12 bytes.
  EXPECT_NE(rows[16].find("Total: 2 files, 22 bytes"), std::string::npos) << rows[16];
  EXPECT_NE(rows[21].find("Y to take them, Q to take none"), std::string::npos);
  EXPECT_EQ(caller.find(kProtocolPrompt), std::string::npos);
  EXPECT_EQ(caller.find("PLEASE WAIT"), std::string::npos);
  EXPECT_EQ(Count(caller, kFilePrompt), 2u);
}

// A batch longer than a page is shown twelve files a page, Enter for the next and round again.
TEST_F(FileRequestSession, ALongBatchIsPaged) {
  std::string names;
  for (int i = 1; i <= 14; ++i) names += (i == 1 ? "" : " ") + std::string(i % 2 ? "games.zip" : "n" + std::to_string(i));
  const std::string caller =
      Request(names, {{"Your choice: ", "\r"}, {"Your choice: ", "\r"}, {"Your choice: ", "Q\r"}, {kFilePrompt, "Q\r"}});
  EXPECT_EQ(Count(caller, "Your choice: "), 3u);
  const auto pages = Screens(caller);
  std::vector<std::vector<std::string>> shown;
  for (const auto& screen : pages)
    if (screen.find("Your batch: 14 files") != std::string::npos) shown.push_back(RenderRows(screen));
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0][14].substr(0, 6), "   12 ");
  EXPECT_EQ(shown[1][3].substr(0, 6), "   13 ");
  EXPECT_EQ(shown[1][4].substr(0, 6), "   14 ");
  EXPECT_EQ(shown[1][5], std::string(80, ' '));
  EXPECT_EQ(shown[2][3].substr(0, 6), "    1 ");
  for (const auto& rows : shown) EXPECT_NE(rows[21].find("Enter for more"), std::string::npos);
}

// Several numbers under a wildcard's list make a batch of those entries, in the caller's order; a
// number past the list shows the page again.
TEST_F(FileRequestSession, SeveralNumbersUnderAListMakeABatch) {
  const std::string caller = Request(
      "*.zip", {{kPagePrompt, "1 3\r"}, {kPagePrompt, "2,1\r"}, {"Your choice: ", "Q\r"}, {kFilePrompt, "Q\r"}});
  EXPECT_EQ(Count(caller, kPagePrompt), 2u);
  const auto rows = RenderRows(caller.substr(0, caller.find("Your choice: ") + 13));
  EXPECT_NE(rows[1].find("Your batch: 2 files"), std::string::npos);
  EXPECT_EQ(rows[3], Pad("    1  GAMES.ZIP          12,345  Games", 80));
  EXPECT_EQ(rows[4], Pad("    2  OTHER.ZIP              10  Games", 80));
  EXPECT_EQ(caller.find(kProtocolPrompt), std::string::npos);
}

// /new's list is taken as the word search's: one number goes on as a typed name, several make a
// batch in the caller's order.
TEST_F(FileRequestSession, TheNewFilesAreTakenOneOrSeveralAsTheWordSearchsAre) {
  const auto moment = [](int hour) { return SecondsOf({2026, 12, 22, hour, 0, 0}); };
  board.Write("tardex.new", FirstSeenHeader() +
                                FirstSeenLine({1, "OTHER.ZIP", moment(12), "1", "o.zip", 10, 0}) +
                                FirstSeenLine({1, "GAMES.ZIP", moment(13), "1", "g.zip", 12345, 0}) +
                                FirstSeenLine({1, "README", moment(13) - 30 * 86400, "1", "r", 812, 0}));
  const std::string caller = Request("/new 1", {{kPagePrompt, "2,1\r"},
                                                {"Your choice: ", "Q\r"},
                                                {kFilePrompt, "/new 1\r"},
                                                {kPagePrompt, "1\r"},
                                                {kProtocolPrompt, "Q\r"}});
  auto rows = ListPage(caller, 1);
  EXPECT_EQ(rows[2], Pad(std::string(34, ' ') + "2 files found", 80));
  EXPECT_EQ(rows[4], Pad("    1  GAMES.ZIP          12,345  Games", 80));
  EXPECT_EQ(rows[5], Pad("    2  OTHER.ZIP              10  Games", 80));
  EXPECT_EQ(rows[6], std::string(80, ' '));
  rows = RenderRows(caller.substr(0, caller.find("Your choice: ") + 13));
  EXPECT_NE(rows[1].find("Your batch: 2 files"), std::string::npos);
  EXPECT_EQ(rows[3], Pad("    1  OTHER.ZIP              10  Games", 80));
  EXPECT_EQ(rows[4], Pad("    2  GAMES.ZIP          12,345  Games", 80));
  // The one number: the request's box with the file's size, then the protocol menu.
  const auto after = caller.substr(caller.rfind(kPagePrompt));
  EXPECT_NE(after.find(kBlackOnWhite + "\x1b[8H\x1b[36C12,345" + kRed), std::string::npos);
  EXPECT_NE(after.find(kProtocolPrompt), std::string::npos);
  EXPECT_EQ(Count(caller, "Your choice: "), 1u);
}

TEST_F(FileRequestSession, TheListIsPagedAndEnterAfterTheLastPageGoesBack) {
  std::vector<std::string> lines;
  for (int i = 1; i <= 520; ++i) lines.push_back(Entry("F" + std::to_string(i), "ZIP", std::to_string(i)));
  board.Write("TLIST4.TXT", CrLf(lines));
  board.SetSettingsLine(16, "Sysop Only,20,C:\\SYSOP,4");
  // 500 listed, 18 to a page: 28 pages; Enter on each.
  Script({{kAnyKey, " "}, {kMenuPrompt, "D\r"}, {kFilePrompt, "f?*.z*\r"}});
  for (int page = 0; page < 28; ++page) door->waiter.CallerTypes(kPagePrompt, "\r");
  door->waiter.CallerTypes(kFilePrompt, "Q\r");
  door->waiter.CallerTypes(kMenuPrompt, "X\r");
  EXPECT_EQ(door->Run(), 0);
  const std::string caller = door->Caller();
  EXPECT_EQ(Count(caller, kPagePrompt), 28u);
  auto rows = ListPage(caller, 1);
  EXPECT_NE(rows[2].find("520 files found, the first 500 listed"), std::string::npos);
  EXPECT_EQ(rows[4].substr(0, 32), "    1  F1.ZIP" + std::string(18, ' ') + "1");
  EXPECT_EQ(rows[21].substr(0, 9), "   18  F1");
  rows = ListPage(caller, 2);
  EXPECT_EQ(rows[4].substr(0, 15), "   19  F19.ZIP ");
  rows = ListPage(caller, 28);
  EXPECT_EQ(rows[4].substr(0, 15), "  487  F487.ZIP");
  EXPECT_EQ(rows[17].substr(0, 15), "  500  F500.ZIP");
  EXPECT_EQ(rows[18], std::string(80, ' '));
  EXPECT_EQ(caller.find("F501.ZIP"), std::string::npos);
  EXPECT_EQ(Count(caller, kFilePrompt), 2u);
}

TEST_F(FileRequestSession, ANumberTakesThatFileAsIfItsNameHadBeenTyped) {
  // A number not listed and other answers show the page again; 2 is GAMES.ZIP.
  const std::string caller =
      Request("*.Z?P",
              {{kPagePrompt, "7\r"}, {kPagePrompt, "two\r"}, {kPagePrompt, "2\r"}, {kProtocolPrompt, "Q\r"}});
  EXPECT_EQ(Count(caller, kPagePrompt), 3u);
  const auto after = caller.substr(caller.rfind(kPagePrompt));
  // The request's screen with the name in its field, the search, the size in the box.
  const std::string taken = kBlackOnWhite + "\x1b[7H\x1b[36CGAMES.ZIP\x1b[22H\x1b[1C" + kRed +
                            "\x1b[17H\x1b[20C" + kSearching + kBlackOnWhite + "\x1b[8H\x1b[36C12,345" + kRed +
                            "\x1b[17H\x1b[1C";
  EXPECT_NE(after.find(taken), std::string::npos);
  EXPECT_LT(after.find(screens::FileInfoBox(true)[0]), after.find(taken));
  EXPECT_NE(after.find(kProtocolPrompt), std::string::npos);
}

// A name in two catalogues is listed twice; the number taken is that entry, with its size and
// area, not the first catalogue's of the same name.
TEST_F(FileRequestSession, ANumberTakesThatEntryWhereTwoCataloguesHoldItsName) {
  board.Write("TLIST2.TXT", CrLf({Entry("OTHER", "ZIP", "777")}));
  const std::string caller = Request("oth*.zip", {{kPagePrompt, "2\r"}, {kProtocolPrompt, "Q\r"}});
  const auto rows = ListPage(caller, 1);
  EXPECT_EQ(rows[5].substr(0, 32), "    2  OTHER.ZIP             777");
  const auto after = caller.substr(caller.rfind(kPagePrompt));
  EXPECT_NE(after.find(kBlackOnWhite + "\x1b[8H\x1b[36C777" + kRed), std::string::npos);
  EXPECT_EQ(after.find("\x1b[8H\x1b[36C10"), std::string::npos);
}

TEST_F(FileRequestSession, AWildcardThatIsACatalogueNameIsSearchedAsTyped) {
  board.Write("TLIST2.TXT", CrLf({Entry("WILD*", "ZIP", "321"), Entry("WILDER", "ZIP", "5")}));
  const std::string caller = Request("wild*.zip", {{kProtocolPrompt, "Q\r"}});
  EXPECT_EQ(Count(caller, kSearching), 2u);
  EXPECT_EQ(caller.find(kListTitle), std::string::npos);
  EXPECT_NE(caller.find("\x1b[8H\x1b[36C321" + kRed), std::string::npos);
}

TEST_F(FileRequestSession, NoMatchGivesTheNotFoundMessageWithAHint) {
  for (const std::string answer : {"*.XYZ", "sunset.g?f", "/nothing here"}) {
    SCOPED_TRACE(answer);
    door = std::make_unique<DoorRun>(board);
    const std::string caller = Request(answer, {{kAnyKey, " "}, {kFilePrompt, "Q\r"}});
    const std::string message = "Sorry " + answer + " was not found";
    const int column = 40 - static_cast<int>(message.size() / 2);
    EXPECT_NE(caller.find("\x1b[12H\x1b[" + std::to_string(column) + "C" + message + "\r\n"),
              std::string::npos);
    const auto rows = RenderRows(caller.substr(0, caller.find(kAnyKey, caller.find(message))));
    EXPECT_NE(rows[14].find("Try * and ? in a name (STAR*.ZIP), /words to search the lists, or /new"),
              std::string::npos);
    EXPECT_EQ(caller.find(kListTitle), std::string::npos);
    EXPECT_EQ(Count(caller, kFilePrompt), 2u);
  }
}

// The lists of areas 1 and 3 (level 50, above the caller's): the third catalogue alone holds SUNSET.GIF.
struct WordSearchSession : FileRequestSession {
  void SetUp() override {
    FileRequestSession::SetUp();
    WriteList("AREA1.LST", {ListLine("GAMES.ZIP", "Games of Star Trek"), ListLine("", "and chess"),
                            "Keywords: x", ListLine("LOST.ZIP", "a star lost"), ListLine("", "trek"), "",
                            ListLine("SUNSET.GIF", "a trek at sunset"), ListLine("", "under a red star"), "",
                            ListLine("OTHER.ZIP", "nothing"), ListLine("", "star"), ""});
    WriteList("AREA3.LST", {ListLine("PICTURE.GIF", "star trek"), "", ""});
  }
};

TEST_F(WordSearchSession, WordsListTheEntriesHoldingEveryWordWithTheirArea) {
  const std::string caller =
      Request("/star TREK", {{kPagePrompt, "2\r"}, {kPagePrompt, "Q\r"}, {kFilePrompt, "q\r"}});
  EXPECT_EQ(Count(caller, kSearching), 0u);
  auto rows = ListPage(caller, 1);
  EXPECT_EQ(rows[2], Pad(std::string(34, ' ') + "3 files found", 80));
  EXPECT_EQ(rows[4], Pad("    1  GAMES.ZIP          12,345  Games", 80));
  EXPECT_EQ(rows[5], Pad("    2  LOST.ZIP      not on tape  Games", 80));
  EXPECT_EQ(rows[6], Pad("    3  SUNSET.GIF           2048  Games", 80));
  EXPECT_EQ(rows[7], std::string(80, ' '));
  EXPECT_EQ(caller.find("PICTURE.GIF"), std::string::npos);
  // A file not on tape cannot be taken: the same page, with a word why.
  rows = ListPage(caller, 2);
  EXPECT_EQ(rows[5], Pad("    2  LOST.ZIP      not on tape  Games", 80));
  EXPECT_NE(rows[22].find("LOST.ZIP is not on tape"), std::string::npos);
  EXPECT_EQ(caller.find(kProtocolPrompt), std::string::npos);
}

TEST_F(WordSearchSession, TakingAFileOfAnAreaAboveTheLevelIsRefusedAsForATypedName) {
  const std::string caller = Request("/sunset", {{kPagePrompt, "1\r"}, {kAnyKey, " "}});
  EXPECT_EQ(Count(caller, kSearching), 3u);
  EXPECT_NE(caller.find("IT TAKES AT LEAST A SEC. LEVEL OF  50 TO ENTER !!!"), std::string::npos);
  EXPECT_EQ(caller.find("\x1b[8H\x1b[36C2048"), std::string::npos);
  EXPECT_EQ(caller.find(kProtocolPrompt), std::string::npos);
  const auto after = caller.substr(caller.find("IS ONLY 20"));
  EXPECT_LT(after.find(kAnyKey), after.find(kMenuPrompt));
}

TEST_F(WordSearchSession, AOneLineListIsSearchedLineByLine) {
  board.SetSettingsLine(12, "RBBS");
  WriteList("AREA1.LST", {ListLine("GAMES.ZIP", "star trek"), ListLine("OTHER.ZIP", "star"),
                          ListLine("LOST.ZIP", "trek star")});
  const std::string caller = Request("/trek star", {{kPagePrompt, "\r"}, {kFilePrompt, "q\r"}});
  const auto rows = ListPage(caller, 1);
  EXPECT_EQ(rows[4].substr(0, 17), "    1  GAMES.ZIP ");
  EXPECT_EQ(rows[5].substr(0, 17), "    2  LOST.ZIP  ");
  EXPECT_EQ(rows[6], std::string(80, ' '));
}

}  // namespace
}  // namespace tardex::testing
