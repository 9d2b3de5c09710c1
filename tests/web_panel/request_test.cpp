#include "web_panel/request.h"

#include <gtest/gtest.h>

#include <set>

#include "web_panel/routes.h"
#include "web_panel/server.h"

namespace web_panel {
namespace {

TEST(PercentDecode, DecodesAsTheRoutesExpect) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"a%20b", "a b"},
      {"a+b", "a b"},
      {"%2B", "+"},
      {"%zz", "%zz"},
      {"%4", "%4"},
      {"%", "%"},
      {"100%", "100%"},
      {"%4g1", "%4g1"},
      {"%E4%B8%AD", "中"},
      {"%e4%b8%ad", "中"},
      {"%FF", "\xEF\xBF\xBD"},
      {"%E4%B8", "\xEF\xBF\xBD"},  // a cut sequence is one replacement
      {"%25zz", "%zz"},
      {"", ""},
      {"中文", "中文"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent_decode(c.in), c.out) << c.in;
}

TEST(Utf8Lossy, ReplacesEachIllFormedPartOnce) {
  struct Case {
    std::string in, out;
  };
  const std::string r = "\xEF\xBF\xBD";
  const std::vector<Case> cases = {
      {"abc", "abc"},
      {"\xE4\xB8\xAD", "中"},
      {"\xFF", r},
      {"a\xC0\x80z", "a" + r + r + "z"},      // overlong lead bytes are single errors
      {"\xE4\xB8z", r + "z"},                  // truncated sequence: one replacement
      {"\xED\xA0\x80", r + r + r},             // surrogate
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xF4\x90\x80\x80", r + r + r + r},     // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out);
}

TEST(RequestTarget, TakesTheSecondPieceOfTheFirstLine) {
  struct Case {
    std::string request, target;
  };
  const std::vector<Case> cases = {
      {"GET /api/status HTTP/1.1\r\nHost: x\r\n\r\n", "/api/status"},
      {"GET", "/"},
      {"", "/"},
      {"\r\nGET /hud HTTP/1.1", "/"},
      {"GET  /hud   extra pieces", "/hud"},
      {"  GET /hud", "/hud"},
      {"GET /hud\n", "/hud"},
      {"GET /api/sta", "/api/sta"},
      {"GET\xC2\xA0/hud", "/hud"},  // no-break space is white space too
      {"GET /a\xC2\xA0" "b", "/a"},
  };
  for (const auto& c : cases) EXPECT_EQ(request_target(c.request), c.target) << c.request;
}

TEST(QueryParameters, FirstAndNamedValues) {
  EXPECT_EQ(first_value("show_window&t=5"), "show_window");
  EXPECT_EQ(first_value(""), "");
  EXPECT_EQ(named_value("op=add&id=17", "id"), "17");
  EXPECT_EQ(named_value("id=1&op=add&id=2", "id"), "2");
  EXPECT_EQ(named_value("op=", "op"), "");
  EXPECT_EQ(named_value("opx=1&xop=2", "op"), std::nullopt);
  EXPECT_EQ(named_value("", "op"), std::nullopt);

  struct Case {
    std::string text;
    int32_t value;
  };
  const std::vector<Case> numbers = {{"17", 17},  {"+12", 12}, {"-3", -3},   {"", 0},       {"abc", 0},
                                     {"12a", 0},  {" 1", 0},   {"+-1", 0},   {"2147483647", 2147483647},
                                     {"2147483648", 0}, {"-2147483648", INT32_MIN}};
  for (const auto& c : numbers) EXPECT_EQ(parse_i32_or_zero(c.text), c.value) << c.text;
  EXPECT_EQ(parse_i64_or_zero("9007199254740993"), 9007199254740993LL);
}

TEST(HeadScanner, EndsAtTheFirstEmptyLineAfterTheRequestLineHoweverTheBytesArrive) {
  struct Case {
    std::string bytes;
    std::optional<size_t> length;
  };
  const std::vector<Case> cases = {
      {"GET / HTTP/1.1\r\n\r\n", 18},
      {"GET / HTTP/1.1\r\nHost: a\r\n\r\n{}", 27},  // a body after the head is not part of it
      {"GET\n\n", 5},
      {"GET\r\nA: b\n\r\n", 12},
      {"\r\n\r\n", 4},  // an empty request line, then the end
      {"\r\nGET / HTTP/1.1\r\n\r\n", 20},
      {"GET / HTTP/1.1\r\nHost: a\r\n", std::nullopt},
      {"GET / HTTP/1.1\r\n\r", std::nullopt},
      {"GET / HTTP/1.1\r\n \r\n", std::nullopt},  // a blank is not an empty line
      {"\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    HeadScanner whole;
    EXPECT_EQ(whole.scan(c.bytes), c.length) << c.bytes;
    HeadScanner piecewise;
    std::optional<size_t> found;
    for (size_t n = 1; n <= c.bytes.size() && !found; ++n) found = piecewise.scan(std::string_view(c.bytes).substr(0, n));
    EXPECT_EQ(found, c.length) << c.bytes;
  }
}

// The pattern of the route a target matches; empty for the not-found reply.
std::string matched_pattern(std::string_view target) {
  const RouteMatch match = match_route(target);
  return match.route ? std::string(match.route->pattern) : std::string();
}

TEST(RouteTable, MatchesByKindAndKeepsParameters) {
  struct Case {
    std::string target;
    std::string pattern;  // empty: no route
    std::string params;
  };
  const std::vector<Case> cases = {
      {"/", "/", ""},
      {"/?t=1", "/", "t=1"},
      {"/hud", "/hud", ""},
      {"/hud?x=1", "/hud", "x=1"},
      {"/hudx", "", ""},
      {"/favicon.ico", "/favicon.ico", ""},
      {"/favicon.ico?x", "", ""},
      {"/api/status?t=1", "/api/status", "t=1"},
      {"/api/statusx", "", ""},
      {"/api/hero_detail?id=5&x", "/api/hero_detail?id=", "5&x"},
      {"/api/hero_detail", "", ""},
      {"/api/game?t=1&id=5", "", ""},
      {"/api/bench_wish?op=add", "/api/bench_wish?", "op=add"},
      {"/api/action?cmd=show_window", "/api/action?cmd=", "show_window"},
      {"/api/diagnostics?t=2", "/api/diagnostics", "t=2"},
      {"/api/item/1001.png", "/api/item/", "1001.png"},
      {"/api/item/abc.png", "/api/item/", "abc.png"},  // the route itself refuses the id
      {"/api/augment_lg/3.png", "/api/augment_lg/", "3.png"},
      {"/api/augment/3.png", "/api/augment/", "3.png"},
      {"/api/augment_by_name?name=x", "/api/augment_by_name?name=", "x"},
      {"/api/icon/103.png", "/api/icon/", "103"},
      {"/api/icon/+103.png", "/api/icon/", "+103"},  // a leading sign is accepted, as for every icon id
      {"/api/icon/-0.png", "", ""},
      {"/api/icon/+.png", "", ""},
      {"/api/icon/.png", "", ""},
      {"/api/icon/x.png", "", ""},
      {"/api/icon/-1.png", "", ""},
      {"/api/icon/103.png?v=1", "", ""},
      {"/api/icon/99999999999.png", "", ""},
      {"/API/STATUS", "", ""},
      {"/api/%73tatus", "", ""},
  };
  for (const auto& c : cases) {
    const RouteMatch match = match_route(c.target);
    EXPECT_EQ(matched_pattern(c.target), c.pattern) << c.target;
    if (!c.pattern.empty()) {
      EXPECT_EQ(match.params, c.params) << c.target;
    }
  }
}

TEST(RouteTable, OnlyTheRoutesThatChangeStateOrReachOutActAndNoPatternRepeats) {
  const std::set<std::string_view> acting = {
      "/api/game?id=",     "/api/lookup?name=", "/api/bench_swap?id=", "/api/bench_wish?",
      "/api/picked_augment?", "/api/action?cmd=", "/api/open_site?site=", "/api/item/",
      "/api/spell/",       "/api/augment/",     "/api/augment_lg/",    "/api/augment_by_name?name=",
      "/api/icon/",
  };
  std::set<std::string_view> seen;
  for (const Route& route : routes()) {
    EXPECT_TRUE(seen.insert(route.pattern).second) << route.pattern;
    EXPECT_EQ(route.acts, acting.contains(route.pattern)) << route.pattern;
    EXPECT_NE(route.handler, nullptr) << route.pattern;
  }
  EXPECT_EQ(seen.size(), 26u);
}

TEST(RequestAllowed, ChecksHostAlwaysAndOriginOnActingRoutes) {
  constexpr bool kActs = true;
  constexpr bool kReads = false;
  struct Case {
    std::string headers;
    bool acts;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"", kActs, true},
      {"Host: 127.0.0.1:17320\r\n", kReads, true},
      {"Host:localhost:17320\r\n", kReads, true},
      {"Host: 127.0.0.1\r\n", kReads, false},
      {"Host: 127.0.0.1:17320\r\nHost: evil.example\r\n", kReads, false},
      {"Origin: http://evil.example\r\n", kReads, true},
      {"Origin: http://evil.example\r\n", kActs, false},
      {"Origin: http://localhost:17320\r\n", kActs, false},
      {"Origin: http://127.0.0.1:17320\r\n", kActs, true},
      {"Sec-Fetch-Site: cross-site\r\n", kActs, false},
      {"sec-fetch-site: same-origin\r\n", kActs, true},
      {"\r\nHost: evil.example\r\n", kReads, true},  // a body line is not a header
  };
  for (const auto& c : cases) {
    EXPECT_EQ(request_allowed("GET / HTTP/1.1\r\n" + c.headers + "\r\n", c.acts, 17320), c.allowed) << c.headers;
  }
}

}  // namespace
}  // namespace web_panel
