// What tardex-web makes of a request before any link is looked at: which paths can reach a link,
// which part of the file a Range asks for, the texts it writes, and its command line.
#include <gtest/gtest.h>

#include "web/byte_range.hpp"
#include "web/link_page.hpp"
#include "web/links/link_address.hpp"
#include "web/log_limiter.hpp"
#include "web/request_route.hpp"
#include "web/web_command_line.hpp"

namespace tardex::web {
namespace {

constexpr const char* kToken = "AbCdEfGhIjKlMnOpQrSt-_";  // 22 characters of the alphabet

// Each row gives a method and a path and the route expected of them. Several rows spoil only the
// token: `substr(1)` makes 21 characters, a trailing 'x' 23, and `substr(1)` plus '.' or '=' is 22
// again, so only the alphabet can refuse it. Methods are compared with their case.
TEST(WebRouteTest, OnlyTheThreeShapesOfAWellShapedTokenAreLookedUp) {
  const std::string token = kToken;
  struct Case {
    std::string method, path;
    RouteKind kind;
    std::string name;
    bool slash;
  } cases[] = {
      {"GET", "/" + token, RouteKind::Page, "", false},
      {"GET", "/" + token + "/", RouteKind::Page, "", true},
      {"HEAD", "/" + token + "/", RouteKind::Page, "", true},
      {"GET", "/" + token + "/GAME.ZIP", RouteKind::File, "GAME.ZIP", false},
      {"HEAD", "/" + token + "/GAME.ZIP", RouteKind::File, "GAME.ZIP", false},
      // Further segments stay part of the name, which then matches no link's name.
      {"GET", "/" + token + "/../../etc/passwd", RouteKind::File, "../../etc/passwd", false},
      {"GET", "/" + token + "/a/b", RouteKind::File, "a/b", false},
      {"POST", "/" + token + "/GAME.ZIP", RouteKind::NotFound, "", false},
      {"PUT", "/" + token, RouteKind::NotFound, "", false},
      {"get", "/" + token, RouteKind::NotFound, "", false},
      {"GET", "/", RouteKind::NotFound, "", false},
      {"GET", "", RouteKind::NotFound, "", false},
      {"GET", token, RouteKind::NotFound, "", false},
      {"GET", "//" + token, RouteKind::NotFound, "", false},
      {"GET", "/" + token.substr(1), RouteKind::NotFound, "", false},   // one short
      {"GET", "/" + token + "x", RouteKind::NotFound, "", false},       // one long
      {"GET", "/" + token.substr(1) + ".", RouteKind::NotFound, "", false},  // outside the alphabet
      {"GET", "/" + token.substr(1) + "=", RouteKind::NotFound, "", false},
      {"GET", "/favicon.ico", RouteKind::NotFound, "", false},
      {"GET", "/index.html", RouteKind::NotFound, "", false},
  };
  for (const Case& c : cases) {
    const Route route = RouteOf(c.method, c.path);
    EXPECT_EQ(route.Kind, c.kind) << c.method << " " << c.path;
    if (c.kind == RouteKind::NotFound) continue;
    EXPECT_EQ(route.Token, token) << c.path;
    // The name is what follows the token's slash, as it came: "../../etc/passwd" is neither
    // resolved nor cut at its first '/'.
    EXPECT_EQ(route.Name, c.name) << c.path;
    // The slash matters to a relative href: "TOK/GAME.ZIP" leads to /TOK/GAME.ZIP from a page at
    // /TOK, but to /TOK/TOK/GAME.ZIP from one at /TOK/.
    EXPECT_EQ(route.Slash, c.slash) << c.path;
  }
}

// A range that parses but holds no byte of the file is Unsatisfiable; whatever else cannot be met
// as one range gives the whole file, not an error. Of 1000 bytes the last is number 999, so 999-
// is one byte and 1000- is already past the end.
TEST(WebRangeTest, OneRangeIsHonouredAndAnythingElseSendsTheWholeFile) {
  constexpr long long kSize = 1000;
  struct Case {
    std::optional<std::string> header;
    bool if_range;
    RangeAnswer answer;
    long long first, length;
  } cases[] = {
      {std::nullopt, false, RangeAnswer::Whole, 0, kSize},
      {"bytes=0-", false, RangeAnswer::Part, 0, kSize},
      {"bytes=400-", false, RangeAnswer::Part, 400, 600},
      {"bytes=999-", false, RangeAnswer::Part, 999, 1},
      {"bytes=100-199", false, RangeAnswer::Part, 100, 100},
      {"bytes=100-5000", false, RangeAnswer::Part, 100, 900},  // a last byte past the end is the end
      {"bytes=-10", false, RangeAnswer::Part, 990, 10},
      {"bytes=-5000", false, RangeAnswer::Part, 0, kSize},
      {"BYTES=5-9", false, RangeAnswer::Part, 5, 5},
      {"  bytes= 5-9 ", false, RangeAnswer::Part, 5, 5},
      {"bytes=1000-", false, RangeAnswer::Unsatisfiable, 0, 0},
      {"bytes=5000-6000", false, RangeAnswer::Unsatisfiable, 0, 0},
      {"bytes=-0", false, RangeAnswer::Unsatisfiable, 0, 0},
      {"bytes=400-", true, RangeAnswer::Whole, 0, kSize},  // If-Range: no validator of ours to match
      {"bytes=0-1,5-9", false, RangeAnswer::Whole, 0, kSize},
      {"bytes=9-5", false, RangeAnswer::Whole, 0, kSize},
      {"bytes=a-", false, RangeAnswer::Whole, 0, kSize},
      {"bytes=1-2-3", false, RangeAnswer::Whole, 0, kSize},
      {"bytes=-", false, RangeAnswer::Whole, 0, kSize},
      {"bytes=+5-", false, RangeAnswer::Whole, 0, kSize},
      {"bytes=5", false, RangeAnswer::Whole, 0, kSize},
      {"items=0-5", false, RangeAnswer::Whole, 0, kSize},
      {"bytes=9999999999999999999-", false, RangeAnswer::Whole, 0, kSize},  // past any file: not a number
      {"", false, RangeAnswer::Whole, 0, kSize},
  };
  for (const Case& c : cases) {
    // No header (nullopt) and an empty one ("") are separate rows, so the string is turned into a
    // view only where there is one. The view points into the row, which outlives the call.
    const std::optional<std::string_view> header =
        c.header ? std::optional<std::string_view>(*c.header) : std::nullopt;
    // For 100-5000 the last byte is cut to 999 and the length is 999 - 100 + 1 = 900; for -10 the
    // part begins at 1000 - 10 = 990.
    const RangeChoice choice = ChooseRange(header, c.if_range, kSize);
    const std::string shown = c.header.value_or("(none)");
    EXPECT_EQ(choice.Answer, c.answer) << shown;
    EXPECT_EQ(choice.First, c.first) << shown;
    EXPECT_EQ(choice.Length, c.length) << shown;
  }
  // An empty file has no bytes to ask for: it is sent whole, which is nothing.
  const RangeChoice empty = ChooseRange(std::string_view("bytes=0-"), false, 0);
  // Byte 0 is already past the end of an empty file, so without the check of the size this would
  // come back as Unsatisfiable.
  EXPECT_EQ(empty.Answer, RangeAnswer::Whole);
  EXPECT_EQ(empty.Length, 0);
}

TEST(WebTextsTest, NamesAndDescriptionsCannotBreakOutOfThePageOrTheHeader) {
  EXPECT_EQ(HtmlEscaped("<script>alert('x')</script> & \"q\""),
            "&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;q&quot;");
  EXPECT_EQ(ContentDisposition("GAME.ZIP"), "attachment; filename=\"GAME.ZIP\"; filename*=UTF-8''GAME.ZIP");
  // The quote, the backslash, CR and LF each become one '_' in the quoted form, hence the two
  // before Set-Cookie. A raw line end would finish this header and start another; a raw quote
  // would end the file name early.
  EXPECT_EQ(ContentDisposition("a\"b\\c\r\nSet-Cookie: x"),
            "attachment; filename=\"a_b_c__Set-Cookie: x\"; filename*=UTF-8''a%22b%5Cc%0D%0ASet-Cookie%3A%20x");
  EXPECT_EQ(ContentDisposition("caf\xc3\xa9 100%.txt"),
            "attachment; filename=\"caf__ 100_.txt\"; filename*=UTF-8''caf%C3%A9%20100%25.txt");

  // The name and description go in raw and the page escapes them; the href comes in already
  // percent-escaped and must arrive unchanged, not escaped again to %253C.
  const std::string page = LinkPage("<b>.ZIP", 5, "fine & <i>dandy</i>", "tok/%3Cb%3E.ZIP");
  EXPECT_EQ(page.find("<b>"), std::string::npos);
  EXPECT_EQ(page.find("<i>"), std::string::npos);
  EXPECT_NE(page.find("<h1>&lt;b&gt;.ZIP</h1>"), std::string::npos);
  EXPECT_NE(page.find("fine &amp; &lt;i&gt;dandy&lt;/i&gt;"), std::string::npos);
  EXPECT_NE(page.find("href=\"tok/%3Cb%3E.ZIP\" download"), std::string::npos);
  EXPECT_NE(page.find("5 bytes"), std::string::npos);
  // The style sheet names .description in every page, so the test looks for the attribute, which
  // is there only with a paragraph to show.
  EXPECT_EQ(LinkPage("X", 1, "", "X").find("class=\"description\""), std::string::npos);
}

TEST(WebTextsTest, SizesReadAsBytesWithTheirUnit) {
  EXPECT_EQ(SizeText(0), "0 bytes");
  EXPECT_EQ(SizeText(1), "1 byte");
  EXPECT_EQ(SizeText(1023), "1,023 bytes");
  EXPECT_EQ(SizeText(1024), "1,024 bytes (1.0 KiB)");
  EXPECT_EQ(SizeText(209715200), "209,715,200 bytes (200.0 MiB)");
  EXPECT_EQ(SizeText(5LL << 30), "5,368,709,120 bytes (5.0 GiB)");
}

TEST(WebAddressTest, TheNameIsEscapedAndOneSlashFollowsTheBase) {
  EXPECT_EQ(links::LinkAddress("https://bbs.example.org/files", "TOK", "GAME.ZIP"),
            "https://bbs.example.org/files/TOK/GAME.ZIP");
  // This base ends in a slash and the one above does not, yet both give a single one before the
  // token. A raw '#' would start the fragment, which a browser does not send.
  EXPECT_EQ(links::LinkAddress("https://bbs.example.org/files/", "TOK", "MY GAME#1.ZIP"),
            "https://bbs.example.org/files/TOK/MY%20GAME%231.ZIP");
  EXPECT_EQ(links::PercentEscaped("A-Z_a.z~0/?%"), "A-Z_a.z~0%2F%3F%25");
}

// A port alone means the loopback address. An IPv6 address has colons of its own, so it needs
// brackets: [::1]:8080 is taken and ::1:80 refused. 65535 is the highest port.
TEST(WebCommandLineTest, ListenTakesAnAddressAndAPortOrAPortAlone) {
  struct Case {
    std::string text;
    bool ok;
    std::string address;
    unsigned port;
  } cases[] = {
      {"8080", true, "127.0.0.1", 8080},
      {"0", true, "127.0.0.1", 0},
      {"0.0.0.0:80", true, "0.0.0.0", 80},
      {"192.0.2.7:65535", true, "192.0.2.7", 65535},
      {"[::1]:8080", true, "::1", 8080},
      {"[::]:1", true, "::", 1},
      {"65536", false, "", 0},
      {"", false, "", 0},
      {":80", false, "", 0},
      {"127.0.0.1:", false, "", 0},
      {"127.0.0.1:80x", false, "", 0},
      {"::1:80", false, "", 0},
      {"[]:80", false, "", 0},
      {"[::1]80", false, "", 0},
      {"-1", false, "", 0},
  };
  for (const Case& c : cases) {
    // Fresh options for each row, so that an address or port set by an earlier one cannot pass for
    // this one's.
    WebOptions options;
    EXPECT_EQ(ParseListen(c.text, options), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(options.Address, c.address) << c.text;
    EXPECT_EQ(options.Port, c.port) << c.text;
  }
}

TEST(WebCommandLineTest, SwitchesSetTheCapsAndABadOneIsNamed) {
  std::string error;
  const auto command = ParseWebCommand({"--listen", "9000", "--connections", "10", "--per-address", "0",
                                        "--timeout", "5", "--threads", "2", "--database", "other.db"},
                                       error);
  ASSERT_TRUE(command) << error;
  EXPECT_EQ(command->What, WebCommand::Action::Serve);
  EXPECT_EQ(command->Options.Port, 9000u);
  EXPECT_EQ(command->Options.Connections, 10u);
  EXPECT_EQ(command->Options.PerAddress, 0u);
  EXPECT_EQ(command->Options.TimeoutSeconds, 5u);
  EXPECT_EQ(command->Options.Threads, 2u);
  EXPECT_EQ(command->Options.Database, "other.db");

  const WebOptions defaults = ParseWebCommand({}, error)->Options;
  EXPECT_EQ(defaults.Address, "127.0.0.1");
  EXPECT_EQ(defaults.Port, 8080u);

  // The offending switch stands first in each list, so bad[0] is what the message must name. The
  // lists hold an unknown switch, switches with their value missing and values that are out of
  // range or not numbers.
  for (const std::vector<std::string>& bad :
       std::vector<std::vector<std::string>>{{"--bogus"}, {"--listen"}, {"--listen", "x"}, {"--threads", "0"},
                                             {"--timeout", "-3"}, {"--connections"}, {"--database"}}) {
    error.clear();
    EXPECT_FALSE(ParseWebCommand(bad, error)) << bad[0];
    EXPECT_NE(error.find(bad[0]), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  EXPECT_EQ(ParseWebCommand({"--help", "--bogus"}, error)->What, WebCommand::Action::Help);
}

TEST(WebLogTest, AFloodIsCutToTheBurstAndCountedOnTheNextLineLetThrough) {
  LogLimiter log;
  int written = 0;
  // Admit returns the text to write, empty when the line is held back. All 1000 calls carry the
  // same time, so nothing refills between them.
  for (int i = 0; i < 1000; ++i) written += log.Admit(LogKind::NotFound, "not found", 1000).empty() ? 0 : 1;
  // The 980 expected further down is 1000 - 20 and so rests on a kBurst of 20: a change of the
  // burst needs that text changed too.
  EXPECT_EQ(written, LogLimiter::kBurst);
  // Another kind has its own bucket: a flood of wrong tokens does not silence the links' lines.
  EXPECT_FALSE(log.Admit(LogKind::Link, "link 1: downloaded whole", 1000).empty());
  // One refill later one line goes, with the count of those held back.
  EXPECT_EQ(log.Admit(LogKind::NotFound, "not found", 1000 + LogLimiter::kRefillMs),
            "tardex-web: (980 more such lines not shown)\ntardex-web: not found\n");
  // The one line the refill paid for is gone, so this call is held back; it is the 1 that HeldBack
  // tells of below.
  EXPECT_TRUE(log.Admit(LogKind::NotFound, "not found", 1000 + LogLimiter::kRefillMs).empty());
  // A flood that ended is told of once its bucket refills, with no line of its own kind.
  EXPECT_EQ(log.HeldBack(1000 + 2 * LogLimiter::kRefillMs - 1), "");
  EXPECT_EQ(log.HeldBack(1000 + 2 * LogLimiter::kRefillMs), "tardex-web: (1 more such lines not shown)\n");
  // Telling of the count clears it, so a later call has nothing to say however many refills have
  // passed.
  EXPECT_EQ(log.HeldBack(1000 + 5 * LogLimiter::kRefillMs), "");
}

}  // namespace
}  // namespace tardex::web
