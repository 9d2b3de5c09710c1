/*
 * Checks the readers that accept loosely typed JSON fields. A field may hold one value or a list,
 * and unusable elements are dropped without failing the read, whereas broken JSON syntax still
 * fails. The id and text readers exist both for a parsed value and for streamed text, and each
 * case runs through both to keep them in agreement.
 */
#include "matcher/readers.h"

#include <gtest/gtest.h>

namespace matcher {
namespace {

using nlohmann::json;

// Only positive integers that fit in 32 bits are kept. A number written as a float is refused even
// if it is whole, as with 6672.0 and 1e3. Nested lists are skipped, not flattened.
TEST(TolerantReaders, IdLists) {
  struct Case {
    const char* value;
    std::vector<int32_t> ids;
  };
  const Case cases[] = {
      {R"([3031, "3006", 0, -5, 6672.0, null, 3078])", {3031, 3078}},
      {"3031", {3031}},
      {"0", {}},
      {"-3", {}},
      {"3031.5", {}},
      {"1e3", {}},
      {R"("3031")", {}},
      {"null", {}},
      {"true", {}},
      {R"({"id": 1})", {}},
      {"[[1], {\"a\": 2}, false, 2147483647, 2147483648, 1]", {2147483647, 1}},
      {"[]", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deserialize_i32_or_vec(json::parse(c.value)), c.ids) << c.value;
    // Starts with an old value to show that the reader replaces the list, even when the result is
    // empty.
    std::vector<int32_t> from_text{99};
    auto read = base::json::parse_with(c.value, [&](base::json::Reader& r) { deserialize_i32_or_vec(r, from_text); });
    // Unusable input such as null or true must still count as a successful read.
    ASSERT_TRUE(read) << c.value << ": " << read.error();
    EXPECT_EQ(from_text, c.ids) << c.value;
  }
}

// Empty strings are dropped, but a string of blanks is kept, since nothing is trimmed.
TEST(TolerantReaders, TextLists) {
  struct Case {
    const char* value;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {R"(["A", "", 7, "B"])", {"A", "B"}},
      {R"("A")", {"A"}},
      {R"("")", {}},
      {R"("  ")", {"  "}},
      {"7", {}},
      {"null", {}},
      {"false", {}},
      {R"({"a": "b"})", {}},
      {R"([["A"], null, "C"])", {"C"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(deserialize_string_or_vec(json::parse(c.value)), c.names) << c.value;
    std::vector<std::string> from_text{"old"};
    auto read =
        base::json::parse_with(c.value, [&](base::json::Reader& r) { deserialize_string_or_vec(r, from_text); });
    ASSERT_TRUE(read) << c.value << ": " << read.error();
    EXPECT_EQ(from_text, c.names) << c.value;
  }
}

// Tolerance covers wrong types, not wrong syntax: an unclosed list, an unclosed string, a leading
// zero, a trailing comma and a missing colon must all be reported.
TEST(TolerantReaders, MalformedTextStillFails) {
  for (const char* text : {"[1, 2", "\"abc", "01", "[1,]", "{\"a\" 1}"}) {
    std::vector<int32_t> ids;
    EXPECT_FALSE(base::json::parse_with(text, [&](base::json::Reader& r) { deserialize_i32_or_vec(r, ids); }))
        << text;
    std::vector<HeroItemStat> items;
    EXPECT_FALSE(base::json::parse_with(text, [&](base::json::Reader& r) { deserialize_one_or_many(r, items); }))
        << text;
  }
}

// A bare {} gives no item, while {} inside a list gives one with default values. Records may also
// be arrays in field order: a short one is filled up with defaults, and one with too many elements
// is dropped. A bad field drops its whole record but not its neighbours. Unlike in id lists,
// negative ids are kept.
TEST(TolerantReaders, ItemStatLists) {
  struct Case {
    const char* value;
    std::vector<HeroItemStat> items;
  };
  const Case cases[] = {
      {R"({"id": 3031})", {{3031, "", 0.0f, 0.0f, 0, false}}},
      {"{}", {}},
      {R"([{"id": 3031, "name": "无尽"}, "x", {"id": "2"}])", {{3031, "无尽", 0.0f, 0.0f, 0, false}}},
      {R"({"other": 1})", {HeroItemStat{}}},
      {"[{}]", {HeroItemStat{}}},
      {R"([{"low_sample": 1}, {"games": -1}, {"name": null}, {"id": 1.0}, {"games": 2.5}, {"id": 2147483648}])", {}},
      {R"([{"id": -4, "delta": -2, "win_rate": 50, "games": 0, "low_sample": true, "extra": [1]}])",
       {{-4, "", 50.0f, -2.0f, 0, true}}},
      {R"([[7, "甲", 1.5, -0.5, 10, true], [7, "甲", 1.5, -0.5, 10, true, 0], [8]])",
       {{7, "甲", 1.5f, -0.5f, 10, true}, {8, "", 0.0f, 0.0f, 0, false}}},
      {R"({"id": 1, "id": 2})", {{2, "", 0.0f, 0.0f, 0, false}}},  // a repeated key counts once, the later value
      {"null", {}},
      {"true", {}},
      {"5", {}},
      {R"("x")", {}},
  };
  for (const auto& c : cases) {
    std::vector<HeroItemStat> items;
    auto read = base::json::parse_with(c.value, [&](base::json::Reader& r) { deserialize_one_or_many(r, items); });
    ASSERT_TRUE(read) << c.value << ": " << read.error();
    EXPECT_EQ(items, c.items) << c.value;
  }
}

// The ids and names inside a build are read tolerantly, so \"x\" becomes an empty list and the
// record survives. A negative game count still drops it.
TEST(TolerantReaders, CombinationLists) {
  std::vector<HeroBuildCombo> builds;
  ASSERT_TRUE(base::json::parse_with(
      R"([[[3031, 3006], ["A", "B"], 55.1, 3.2, 120], [[1], [], 1, 2, 3, 4], {"names": ["A", "", 3], "ids": "x"}, {"games": -1}])",
      [&](base::json::Reader& r) { deserialize_one_or_many(r, builds); }));
  EXPECT_EQ(builds, (std::vector<HeroBuildCombo>{{{3031, 3006}, {"A", "B"}, 55.1f, 3.2f, 120}, {{}, {"A"}, 0, 0, 0}}));

  // Spell names must be a single string, so the record with a list of names is dropped, as is the
  // one whose rate is text.
  std::vector<HeroSpellCombo> spells;
  ASSERT_TRUE(base::json::parse_with(
      R"([{"names": ["闪现", "点燃"]}, {"ids": [4, 14], "names": "闪现+点燃", "pick_rate": 3}, [[4], "闪现"], {"win_rate": "50"}])",
      [&](base::json::Reader& r) { deserialize_one_or_many(r, spells); }));
  EXPECT_EQ(spells, (std::vector<HeroSpellCombo>{{{4, 14}, "闪现+点燃", 0.0f, 3.0f, 0}, {{4}, "闪现", 0, 0, 0}}));
}

// Converting a single record returns the reason for a failure, which the list readers do not pass
// on. Six elements are one more than a build has fields.
TEST(NestedRecords, FailuresSayWhy) {
  auto too_long = hero_build_combo_from_value(json::parse("[1, 2, 3, 4, 5, 6]"));
  ASSERT_FALSE(too_long);
  EXPECT_EQ(too_long.error(), "invalid length 6, expected fewer elements in array");
  auto wrong_kind = hero_spell_combo_from_value(json::parse("\"x\""));
  ASSERT_FALSE(wrong_kind);
  EXPECT_NE(wrong_kind.error().find("struct HeroSpellCombo"), std::string::npos);
  EXPECT_NE(hero_item_stat_from_value(json::parse("3")).error().find("struct HeroItemStat"), std::string::npos);
}

}  // namespace
}  // namespace matcher
