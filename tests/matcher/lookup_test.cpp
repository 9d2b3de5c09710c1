/*
 * Checks the queries of AugmentDatabase against one small sample: recommendations with their
 * fallbacks, archetype labels, champion search, and lookups by id or name. Each test builds its
 * own copy of the sample, so changes cannot leak between tests. The odd entries, such as padded
 * names, a repeated name and unusual keys, each serve a particular test, so editing one can change
 * expectations further down.
 */
#include <gtest/gtest.h>

#include "matcher/database.h"

namespace matcher {
namespace {

// The pick rate and synergy item are not empty by default, so a result without data, which must
// hold 0.0 and an empty string, can be told apart from a found row.
AugmentStat stat(uint32_t score, std::string grade, std::string note = "", float pick_rate = 1.5f) {
  AugmentStat s;
  s.pick_rate = pick_rate;
  s.score = score;
  s.grade = std::move(grade);
  s.note = std::move(note);
  s.synergy_item = "无尽之刃";
  return s;
}

AugmentDatabase sample() {
  AugmentDatabase db;
  db.augments["1"] = {"护盾猛击", "gold", {"盾击"}, "获得护盾时造成暴击伤害"};
  db.augments["2"] = {"尤里卡", "prismatic", {}, "获得技能极速"};
  db.augments["3"] = {"无说明", "silver", {"  别名  "}, ""};
  db.augments["4"] = {"  双刀  ", "silver", {"\u3000二刀流 "}, "普攻附带特效"};
  // Shares its name with entry \"2\", so the list of names has a duplicate to remove.
  db.augments["5"] = {"尤里卡", "gold", {}, "同名的另一个"};
  db.augments["-3"] = {"负号", "silver", {}, "负号说明"};
  // The key is text, so \"007\" is not the same as the number 7.
  db.augments["007"] = {"前导零", "silver", {}, "x"};

  ChampionStats by_id;
  by_id.id = 157;
  by_id.alias_en = "Yasuo";
  by_id.win_rate = 51.5f;
  by_id.rank = 3;
  by_id.augments["1"] = stat(90, "S");  // keyed by id, empty note
  db.champions["疾风剑豪"] = by_id;

  ChampionStats by_name;
  by_name.id = 22;
  by_name.alias_en = "ASHE";
  by_name.augments["尤里卡"] = stat(77, "A", "好用");
  db.champions["寒冰射手"] = by_name;

  ChampionStats empty;
  // A champion with id 0, no alias and no rows: it can be found, but it has nothing of its own to
  // recommend.
  empty.id = 0;
  db.champions["无数据"] = empty;

  db.global_fallback["2"] = stat(66, "B");  // empty note becomes the stand-in
  db.global_fallback["护盾猛击"] = stat(55, "C", "全局说明");
  return db;
}

MatchedAugment matched(std::string id, std::string name) { return MatchedAugment{std::move(id), std::move(name), "gold", 0.9f}; }

// A row of the hero wins over a global one, and both kinds can be keyed by augment id or by name.
// If neither exists, a default with grade B and score 60 is returned instead of an error.
TEST(Lookup, FallsBackFromHeroToGlobalToNothing) {
  const AugmentDatabase db = sample();
  struct Case {
    const char* hero;
    MatchedAugment m;
    const char* grade;
    const char* note;
    uint32_t score;
    // 0 marks a row of the hero itself. 1 covers the global rows and also the outcome without
    // data, so it does not prove that a row was found.
    uint8_t source;
  };
  const Case cases[] = {
      {"疾风剑豪", matched("1", "护盾猛击"), "S", "", 90, 0},           // hero row by id, its empty note kept
      {"yasuo", matched("1", "护盾猛击"), "S", "", 90, 0},              // hero found through alias_en
      {"寒冰射手", matched("2", "尤里卡"), "A", "好用", 77, 0},          // hero row by name
      {"疾风剑豪", matched("2", "尤里卡"), "B", "通用强度参考", 66, 1},  // not in the hero's rows: global by id
      {"无数据", matched("1", "护盾猛击"), "C", "全局说明", 55, 1},      // empty hero map: global, by name
      {"无名英雄", matched("9", "护盾猛击"), "C", "全局说明", 55, 1},     // unknown hero, global by name
      {"疾风剑豪", matched("3", "无说明"), "B", "暂无该沃林样本数据", 60, 1},
  };
  for (const auto& c : cases) {
    Recommendation r = db.lookup(c.hero, c.m, {});
    SCOPED_TRACE(std::string(c.hero) + " " + c.m.name);
    EXPECT_EQ(r.name, c.m.name);
    EXPECT_EQ(r.grade, c.grade);
    EXPECT_EQ(r.note, c.note);
    EXPECT_EQ(r.score, c.score);
    EXPECT_EQ(r.source, c.source);
  }
  // The fields left out of the table above: without data they must be zero, empty and unset.
  Recommendation none = db.lookup("疾风剑豪", matched("3", "无说明"), {});
  EXPECT_EQ(none.pick_rate, 0.0f);
  EXPECT_EQ(none.synergy_item, "");
  EXPECT_FALSE(none.archetype_tag);
}

// The tag is the augment's archetype with a star in front, and it is set only if that archetype is
// among the labels passed in.
TEST(Lookup, ArchetypeTagOnlyWhenTheCallerHasIt) {
  const AugmentDatabase db = sample();
  EXPECT_EQ(db.lookup("疾风剑豪", matched("1", "护盾猛击"), {"暴击流"}).archetype_tag, "★暴击流");
  EXPECT_FALSE(db.lookup("疾风剑豪", matched("1", "护盾猛击"), {"续航回血流"}).archetype_tag);
  // Set on the no-data outcome too.
  Recommendation none = db.lookup("没有", matched("8", "面包师傅"), {"极速CD流"});
  EXPECT_EQ(none.grade, "B");
  EXPECT_EQ(none.archetype_tag, "★极速CD流");
}

// Rules are tried in a fixed order over the name and the stored description, and the first match
// wins. A name missing from the database can still match by itself, as the third case does.
TEST(ClassifyArchetype, RuleOrderDecides) {
  const AugmentDatabase db = sample();
  struct Case {
    const char* name;
    std::optional<std::string> label;
  };
  const Case cases[] = {
      {"护盾猛击", "暴击流"},        // name says 护盾, description 暴击: rule 1 wins
      {"尤里卡", "极速CD流"},
      {"歌利亚巨人", "坦克血量流"},
      {"  双刀  ", "攻速特效流"},
      {"吸血鬼", "续航回血流"},
      {"二刀流", std::nullopt},      // aliases are not consulted for the description
      {"无说明", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(db.classify_archetype(c.name), c.label) << c.name;
}

// The result points at the entry inside the champions map, not at a copy, which is why addresses
// are compared.
TEST(FindChampion, TitleExactlyThenAliasIgnoringCase) {
  const AugmentDatabase db = sample();
  EXPECT_EQ(db.find_champion("疾风剑豪"), &db.champions.at("疾风剑豪"));
  EXPECT_EQ(db.find_champion("YASUO"), &db.champions.at("疾风剑豪"));
  EXPECT_EQ(db.find_champion("ashe"), &db.champions.at("寒冰射手"));
  EXPECT_EQ(db.find_champion(" Yasuo"), nullptr);  // no trimming
  EXPECT_EQ(db.find_champion(""), nullptr);        // the empty alias never matches
  EXPECT_EQ(db.find_champion("无"), nullptr);
}

TEST(FindChampion, TitleIsNeverComparedIgnoringCase) {
  AugmentDatabase db;
  // The title differs from the search text only in case and there is no alias, so this entry must
  // never be returned.
  db.champions["Garen"].alias_en = "";
  db.champions["德玛西亚之力"].alias_en = "GAREN";
  EXPECT_EQ(db.find_champion("garen"), &db.champions.at("德玛西亚之力"));
  // With the alias match gone, only the title could still answer, and it must not.
  db.champions.erase("德玛西亚之力");
  EXPECT_EQ(db.find_champion("garen"), nullptr);
}

// The boolean argument is handed through to the last field of the row. Id 0 is a valid key here,
// and its empty alias is replaced by the title.
TEST(LookupHeroById, ShortRow) {
  const AugmentDatabase db = sample();
  EXPECT_EQ(db.lookup_hero_by_id(157, true), (HeroRankItem{"疾风剑豪", "Yasuo", 51.5f, 3, true}));
  EXPECT_EQ(db.lookup_hero_by_id(0, false), (HeroRankItem{"无数据", "无数据", 0.0f, 0, false}));
  EXPECT_FALSE(db.lookup_hero_by_id(-1, false));
  EXPECT_FALSE(db.lookup_hero_by_id(99, false));
}

// The number is written in plain decimal and used as the map key: -3 finds \"-3\", but 7 does not
// find \"007\".
TEST(LookupAugmentById, DecimalKeyOnly) {
  const AugmentDatabase db = sample();
  EXPECT_EQ(db.lookup_augment_by_id(1), (AugmentInfo{"护盾猛击", "gold", "获得护盾时造成暴击伤害"}));
  EXPECT_EQ(db.lookup_augment_by_id(-3), (AugmentInfo{"负号", "silver", "负号说明"}));
  EXPECT_FALSE(db.lookup_augment_by_id(7));  // stored as "007"
  EXPECT_FALSE(db.lookup_augment_by_id(0));
}

// Both the query and the stored names and aliases are trimmed, including the ideographic space
// U+3000. What remains must match in full. A query that is blank after trimming finds nothing.
TEST(LookupAugmentDescByName, TrimmedExactNameOrAlias) {
  const AugmentDatabase db = sample();
  struct Case {
    const char* name;
    std::optional<std::string> desc;
  };
  const Case cases[] = {
      {"护盾猛击", "获得护盾时造成暴击伤害"},
      {"  盾击\t", "获得护盾时造成暴击伤害"},
      {"双刀", "普攻附带特效"},        // stored name has spaces around it
      {"二刀流", "普攻附带特效"},      // alias with an ideographic space
      {"无说明", std::nullopt},         // empty description is never returned
      {"别名", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {"护盾猛", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(db.lookup_augment_desc_by_name(c.name), c.desc) << c.name;
}

TEST(AllAugmentNames, SortedByBytesWithoutRepeats) {
  const AugmentDatabase db = sample();
  // Seven stored augments give six names, because one name occurs twice. Padding is kept and
  // aliases are not listed.
  std::vector<std::string> expected = {"  双刀  ", "前导零", "尤里卡", "护盾猛击", "无说明", "负号"};
  // Sorting here gives byte order, so the order written in the literal does not matter.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(db.all_augment_names(), expected);
  EXPECT_TRUE(AugmentDatabase{}.all_augment_names().empty());
}

}  // namespace
}  // namespace matcher
