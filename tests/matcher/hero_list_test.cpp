/*
 * Checks how AugmentDatabase turns its champions map into list rows and into one detailed record
 * per hero, and how both are written as JSON. Small builders fill a database in memory, a query
 * runs, and the result is compared field by field or as dumped text. Tier letters come from rank
 * and win rate, so they show up again in the list and detail expectations. The last test takes its
 * input from fixture files and compares the whole dump with a stored text.
 */
#include "matcher/hero_list.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <limits>
#include <nlohmann/json.hpp>

namespace {

using matcher::AugmentDatabase;
using matcher::AugmentMeta;
using matcher::AugmentStat;
using matcher::ChampionStats;
using matcher::hero_tier_letter;

// NaN compares false with every threshold, so a tier can then come only from the rank. In dumped
// JSON it appears as null, because JSON has no NaN.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Each boundary is tested on both sides. Ranks 1 to 20 give S and 21 to 60 give A, whatever the
// rate, unless the rate earns better: rank 21 with 53.5 is S. Past rank 60 the rate decides alone,
// with 51.0, 48.5 and 46.0 as the lowest rates for A, B and C.
TEST(HeroTierLetter, RankFirstThenWinRate) {
  const struct {
    // Zero means no rank rather than the best one: {0, 45.99} is D, while {1, 0.0} is S.
    uint32_t rank;
    float win_rate;
    const char* letter;
  } cases[] = {
      {15, 40.0f, "S"},   {1, 0.0f, "S"},      {20, kNaN, "S"},     {0, 53.5f, "S"},   {21, 53.5f, "S"},
      {0, 53.49f, "A"},   {45, 30.0f, "A"},    {21, kNaN, "A"},     {60, 0.0f, "A"},   {0, 51.0f, "A"},
      {61, 50.9f, "B"},   {0, 48.5f, "B"},     {61, 48.49f, "C"},   {0, 46.0f, "C"},   {0, 45.99f, "D"},
      {0, kNaN, "D"},     {4294967295u, 60.0f, "S"}, {0, -std::numeric_limits<float>::infinity(), "D"},
      {100, std::numeric_limits<float>::infinity(), "S"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(hero_tier_letter(c.rank, c.win_rate), c.letter) << c.rank << " " << c.win_rate;
  }
}

ChampionStats champion(int32_t id, std::string alias, float win_rate, uint32_t rank) {
  ChampionStats c;
  c.id = id;
  c.alias_en = std::move(alias);
  c.win_rate = win_rate;
  // The pick rate and game count are the same for every champion built here, and the full-row
  // comparison in the list test relies on 2.5 and 1000.
  c.pick_rate = 2.5f;
  c.games = 1000;
  c.rank = rank;
  return c;
}

// The ids 0 and -7 carry the highest rates, 99 and 98, so a missing id filter would put them at
// the top. Three champions share 50.0 to show that the sort is stable.
TEST(HeroList, KeepsPositiveIdsSortedByWinRateStably) {
  AugmentDatabase db;
  db.champions["A英雄"] = champion(1, "Alpha", 50.0f, 30);
  // With an empty alias the title is used as the name, so the expected row holds the title twice.
  db.champions["B英雄"] = champion(2, "", 55.0f, 0);
  db.champions["C英雄"] = champion(3, "Gamma", 50.0f, 0);
  db.champions["D英雄"] = champion(0, "Zero", 99.0f, 1);
  db.champions["E英雄"] = champion(-7, "Minus", 98.0f, 1);
  db.champions["F英雄"] = champion(4, "Delta", 50.0f, 100);
  db.champions["G英雄"] = champion(5, "Eps", 47.0f, 0);

  const auto rows = db.list_heroes_summary();
  std::vector<std::string> titles;
  for (const auto& row : rows) titles.push_back(row.title);
  // Equal rates keep the walk order of the champions (their titles).
  EXPECT_EQ(titles, (std::vector<std::string>{"B英雄", "A英雄", "C英雄", "F英雄", "G英雄"}));
  // Must stop the test on a wrong size, since the checks below index up to rows[4].
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[0], (matcher::HeroListSummary{2, "B英雄", "B英雄", 55.0f, 2.5f, 1000, 0, "S"}));
  EXPECT_EQ(rows[1].name, "Alpha");
  // Same 50.0 rate, different letters: rank 30 lifts this row to A, while the unranked next row
  // stays at B.
  EXPECT_EQ(rows[1].tier, "A");
  EXPECT_EQ(rows[2].tier, "B");
  EXPECT_EQ(rows[4].tier, "C");
}

TEST(HeroList, EmptyDatabaseGivesAnEmptyList) {
  const AugmentDatabase db;
  EXPECT_TRUE(db.list_heroes_summary().empty());
  // A default-constructed nlohmann::json dumps as null, so an empty list has to be made an array
  // explicitly.
  EXPECT_EQ(matcher::hero_list_json({}).dump(), "[]");
}

// The largest 64-bit and 32-bit unsigned values must come out without a sign or rounding. Floats
// are stored as double, so 53.2f prints as 53.20000076293945, and NaN and infinity both become
// null. The row with id -1 is still written: dropping such ids belongs to the list query, not to
// the JSON step.
TEST(HeroList, JsonRowsHaveSortedKeysAndWidenedFloats) {
  const std::vector<matcher::HeroListSummary> rows = {
      {12, "牛头酋长", "Alistar", 53.2f, kNaN, 18446744073709551615ull, 4294967295u, "S"},
      {-1, "", "", 0.0f, std::numeric_limits<float>::infinity(), 0, 0, "D"},
  };
  EXPECT_EQ(matcher::hero_list_json(rows).dump(),
            "[{\"games\":18446744073709551615,\"id\":12,\"name\":\"Alistar\",\"pick_rate\":null,"
            "\"rank\":4294967295,\"tier\":\"S\",\"title\":\"牛头酋长\",\"win_rate\":53.20000076293945},"
            "{\"games\":0,\"id\":-1,\"name\":\"\",\"pick_rate\":null,\"rank\":0,\"tier\":\"D\",\"title\":\"\","
            "\"win_rate\":0.0}]");
}

// Delta, games and grade are fixed, and the full comparison of the first augment row depends on
// them. The note and the flag are separate arguments because either one can mark a row as low
// sample.
AugmentStat row(float win_rate, uint32_t score, std::string note = "", bool low_sample = false) {
  AugmentStat s;
  s.win_rate = win_rate;
  s.delta = -1.25f;
  s.games = 40;
  s.score = score;
  s.grade = "B";
  s.note = std::move(note);
  s.low_sample = low_sample;
  return s;
}

// The augment metadata is keyed by id, while the hero's own rows are keyed mainly by augment name,
// so joining the two has to go through the name.
AugmentDatabase encyclopedia_database() {
  AugmentDatabase db;
  db.augments["1"] = AugmentMeta{"疾风骤雨", "gold", {}, "攻击速度提升"};
  db.augments["2"] = AugmentMeta{"炼狱导管", "prismatic", {"导管"}, ""};
  db.augments["3"] = AugmentMeta{"尤里卡", "silver", {}, "技能极速"};

  // The reference is last used before the next champion is inserted, so nothing here depends on it
  // surviving that insertion.
  ChampionStats& hero = db.champions["探险家"] = champion(81, "Ezreal", 51.5f, 0);
  hero.augments["疾风骤雨"] = row(0.0f, 70);                 // shows the hero's rate
  hero.augments["炼狱导管"] = row(60.0f, 80, "低样本");      // low sample by its note
  hero.augments["尤里卡"] = row(-3.0f, 60, "", true);
  hero.augments["未知强化"] = row(51.5f, 50);                // ties with the substituted rates
  hero.augments["1"] = row(40.0f, 40);                       // an id key is shown as a name
  db.champions["无编号"] = champion(0, "", 45.0f, 0);
  db.champions["负编号"] = champion(-2, "", 45.0f, 0);
  return db;
}

// Rates of zero or below are replaced by the hero's 51.5 before sorting. The order is therefore
// 60.0, then three rows tied at 51.5 in key order, then 40.0.
TEST(HeroEncyclopedia, AugmentRowsAndHeroFields) {
  const auto db = encyclopedia_database();
  auto hero = db.get_hero_encyclopedia(81);
  ASSERT_TRUE(hero.has_value());
  EXPECT_EQ(hero->title, "探险家");
  EXPECT_EQ(hero->name, "Ezreal");
  // Counts every entry of the map, including the two whose ids are not positive.
  EXPECT_EQ(hero->total_heroes, 3u);
  EXPECT_EQ(hero->tier, "A");

  std::vector<std::string> names;
  for (const auto& a : hero->augments) names.push_back(a.name);
  // Map order of the keys: "1", "尤里卡", "未知强化", "炼狱导管", "疾风骤雨".
  EXPECT_EQ(names, (std::vector<std::string>{"炼狱导管", "尤里卡", "未知强化", "疾风骤雨", "1"}));
  const auto& conduit = hero->augments[0];
  EXPECT_EQ(conduit, (matcher::HeroEncyclopediaAug{"炼狱导管", "prismatic", "", 60.0f, -1.25f, 40, true, "B", 80}));
  // The stored rate was -3.0, so this is the hero's rate put in its place.
  EXPECT_EQ(hero->augments[1].win_rate, 51.5f);
  EXPECT_TRUE(hero->augments[1].low_sample);
  EXPECT_EQ(hero->augments[1].desc, "技能极速");
  EXPECT_FALSE(hero->augments[2].low_sample);
  EXPECT_EQ(hero->augments[2].tier, "");
  EXPECT_EQ(hero->augments[3].win_rate, 51.5f);
  EXPECT_EQ(hero->augments[3].tier, "gold");
  // The key \"1\" is also a metadata id, yet the tier stays empty: metadata is matched by name,
  // not by id.
  EXPECT_EQ(hero->augments[4].tier, "");
}

TEST(HeroEncyclopedia, NonPositiveIdsAreFoundButNotListed) {
  const auto db = encyclopedia_database();
  ASSERT_TRUE(db.get_hero_encyclopedia(0).has_value());
  EXPECT_EQ(db.get_hero_encyclopedia(0)->title, "无编号");
  EXPECT_EQ(db.get_hero_encyclopedia(0)->name, "无编号");
  EXPECT_EQ(db.get_hero_encyclopedia(-2)->title, "负编号");
  EXPECT_FALSE(db.get_hero_encyclopedia(82).has_value());
  // Of the ids 81, 0 and -2, only 81 is listed, although all three can be fetched directly.
  EXPECT_EQ(db.list_heroes_summary().size(), 1u);
}

// A hero without stored lists gets builds made from its core and alternative fields, and a spell
// combination made from its spell text. Each case gives the hero and the exact lists expected from
// it.
TEST(HeroEncyclopedia, BuildsAndSpellsFallBackToTheFlatFields) {
  using matcher::HeroBuildCombo;
  using matcher::HeroSpellCombo;
  const struct {
    const char* what;
    ChampionStats hero;
    std::vector<HeroBuildCombo> builds;
    std::vector<HeroSpellCombo> spells;
  } cases[] = {
      {"nothing at all", [] { return ChampionStats{}; }(), {}, {}},
      {"core ids only",
       [] {
         ChampionStats c;
         c.core_build_ids = {3031};
         c.core_build_wr = 52.0f;
         // A name without ids makes no alternative build.
         c.alt_build = {"只有名字"};
         // Spell ids without the spell text make no combination either.
         c.spell_ids = {4, 14};
         return c;
       }(),
       {{{3031}, {}, 52.0f, 0.0f, 0}},
       {}},
      {"core and alt, spells as text",
       [] {
         ChampionStats c;
         // This rate is passed on to the spell combination, but not to the core build, whose own
         // unset rate stays 0.0.
         c.win_rate = 49.5f;
         // Two names for a single id: the lists are copied whole, not cut to matching lengths.
         c.core_build = {"无尽之刃", "多余的名字"};
         c.core_build_ids = {3031};
         c.alt_build_ids = {3078, 3153};
         c.alt_build_wr = 47.0f;
         c.spells = "闪现+点燃";
         return c;
       }(),
       {{{3031}, {"无尽之刃", "多余的名字"}, 0.0f, 0.0f, 0}, {{3078, 3153}, {}, 47.0f, 0.0f, 0}},
       {{{}, "闪现+点燃", 49.5f, 0.0f, 0}}},
      {"stored lists win",
       [] {
         ChampionStats c;
         // Flat fields are set next to the stored lists to show that they add nothing once those
         // lists exist.
         c.core_build_ids = {3031};
         c.builds = {{{1}, {"x"}, 1.0f, 2.0f, 3}};
         c.spells = "闪现+治疗";
         c.spell_combos = {{{4, 7}, "闪现+治疗", 50.0f, 30.0f, 9}};
         return c;
       }(),
       {{{1}, {"x"}, 1.0f, 2.0f, 3}},
       {{{4, 7}, "闪现+治疗", 50.0f, 30.0f, 9}}},
  };
  for (const auto& c : cases) {
    AugmentDatabase db;
    db.champions["英雄"] = c.hero;
    // Set after the copy, so that every case can be fetched under the same id.
    db.champions["英雄"].id = 5;
    auto hero = db.get_hero_encyclopedia(5);
    ASSERT_TRUE(hero.has_value()) << c.what;
    EXPECT_EQ(hero->builds, c.builds) << c.what;
    EXPECT_EQ(hero->spell_combos, c.spells) << c.what;
  }
}

// The two combination types differ under the same key: names is an array for builds but a single
// string for spells.
TEST(HeroEncyclopedia, JsonOfTheNestedRecords) {
  nlohmann::json combo = matcher::HeroBuildCombo{{3031, 3006}, {"A", "B"}, 55.1f, 3.2f, 120};
  EXPECT_EQ(combo.dump(),
            "{\"games\":120,\"ids\":[3031,3006],\"names\":[\"A\",\"B\"],\"pick_rate\":3.200000047683716,"
            "\"win_rate\":55.099998474121094}");
  nlohmann::json spell = matcher::HeroSpellCombo{{4}, "闪现", kNaN, 0.5f, 0};
  EXPECT_EQ(spell.dump(), "{\"games\":0,\"ids\":[4],\"names\":\"闪现\",\"pick_rate\":0.5,\"win_rate\":null}");
  nlohmann::json item = matcher::HeroItemStat{3031, "无尽之刃", 50.0f, -0.75f, 7, true};
  EXPECT_EQ(item.dump(),
            "{\"delta\":-0.75,\"games\":7,\"id\":3031,\"low_sample\":true,\"name\":\"无尽之刃\",\"win_rate\":50.0}");
}

TEST(HeroEncyclopedia, GoldenDetailFromTheFixtureFiles) {
  const std::string dir = std::string(VORLINK_TEST_DATA_DIR) + "/matcher/";
  auto db = AugmentDatabase::load(dir + "guide_augments.json", dir + "guide_stats.json");
  ASSERT_TRUE(db.ok()) << db.error();
  auto hero = db->get_hero_encyclopedia(81);
  ASSERT_TRUE(hero.has_value());
  const std::string golden = test_support::read_file(dir + "guide_encyclopedia.golden.json");
  // Reports an empty expected text on its own, instead of as a long mismatch below.
  ASSERT_FALSE(golden.empty());
  // Compares raw text, so key order, spacing and the printed digits of floats all count.
  EXPECT_EQ(nlohmann::json(*hero).dump(), golden);
}

}  // namespace
