/*
 * Checks that a JSON reply is accepted only as one complete value within a nesting limit. The
 * first test feeds the same texts to json_reply_well_formed, which only judges, and
 * parse_json_reply, which also returns the value, so the two must agree. Captured replies are then
 * compared with what nlohmann::json makes of them.
 */
#include "base/json_reply.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace base {
namespace {

// nested(2) gives [[]], so the depth equals the number of opening brackets.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReply, FormAndDepth) {
  struct Case {
    const char* what;
    std::string text;
    bool well_formed;
  };
  // The two cases around kMaxReplyDepth pin the limit as inclusive. With a million brackets,
  // recursion without a limit could exhaust the stack.
  const std::vector<Case> cases = {
      {"an object", R"({"phase":"Lobby","ids":[1,2,3],"x":null,"f":1.5e3,"t":true})", true},
      {"a bare value with white space", " 42 \n", true},
      {"empty", "", false},
      {"torn mid-object", R"({"games":[{"gameId":1},{"gameId")", false},
      {"torn inside a string", R"({"name":"abc)", false},
      {"a second value after the first", "{} x", false},
      {"two values", "[1] [2]", false},
      {"comments are not JSON", "[1] // x", false},
      {"nested as deep as allowed", nested(kMaxReplyDepth), true},
      {"one level deeper", nested(kMaxReplyDepth + 1), false},
      {"a million brackets", nested(1'000'000), false},
      {"a million opening brackets, torn", std::string(1'000'000, '['), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(json_reply_well_formed(c.text), c.well_formed) << c.what;
    EXPECT_EQ(parse_json_reply(c.text).has_value(), c.well_formed) << c.what;
  }
}

TEST(JsonReply, DepthCountsObjectsAndArraysAlike) {
  std::string mixed = "1";
  // Even rounds add an object and odd ones an array: {"k":1}, then [{"k":1}], and so on to ten
  // levels. The number itself adds none.
  for (int i = 0; i < 10; ++i) mixed = (i % 2 ? "[" + mixed + "]" : R"({"k":)" + mixed + "}");
  EXPECT_TRUE(json_reply_well_formed(mixed, 10));
  EXPECT_FALSE(json_reply_well_formed(mixed, 9));
}

TEST(JsonReply, ParsesRealRepliesWhole) {
  for (const char* name : {"/2026-05-16-hn10/lcu/current-summoner-matches.json",
                           "/2026-05-16-hn10/sgp/history-summary-q_2400.json"}) {
    std::ifstream in(std::string(VORLINK_REAL_FIXTURES_DIR) + name, std::ios::binary);
    ASSERT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    auto value = parse_json_reply(text.str());
    ASSERT_TRUE(value.has_value()) << name;
    EXPECT_EQ(*value, nlohmann::json::parse(text.str())) << name;
  }
}

}  // namespace
}  // namespace base
