#include "matcher/hero_guide.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>

#include "matcher/database.h"
#include "support/files.h"

namespace {

using matcher::AugmentDatabase;
using matcher::AugmentMeta;
using matcher::AugmentStat;
using matcher::ChampionStats;
using matcher::HeroBuildInfo;

ChampionStats champion(int32_t id, std::string alias, std::vector<std::string> roles) {
  ChampionStats c;
  c.id = id;
  c.alias_en = std::move(alias);
  c.roles = std::move(roles);
  return c;
}

AugmentStat scored(uint32_t score, std::string note = "", bool low_sample = false) {
  AugmentStat s;
  s.score = score;
  s.grade = "A";
  s.note = std::move(note);
  s.low_sample = low_sample;
  return s;
}

// Enemies of every make-up, and one hero with augments of every tier.
AugmentDatabase guide_database() {
  AugmentDatabase db;
  db.champions["刀锋之影"] = champion(91, "Talon", {"assassin"});
  db.champions["暗夜猎手"] = champion(67, "Vayne", {"marksman", "assassin"});
  db.champions["寒冰射手"] = champion(22, "Ashe", {"marksman"});
  db.champions["牛头酋长"] = champion(12, "Alistar", {"tank", "support"});
  db.champions["披甲龙龟"] = champion(33, "Rammus", {"tank"});
  db.champions["黑暗之女"] = champion(1, "Annie", {"mage"});
  db.champions["光辉女郎"] = champion(99, "Lux", {"mage", "support"});
  db.champions["众星之子"] = champion(16, "Soraka", {"support", "Support"});
  db.champions["虚空先知"] = champion(112, "Viktor", {"mage", "mage"});

  const char* const augments[][3] = {
      {"1", "疾风骤雨", "gold"},   {"2", "狙神", "gold"},       {"3", "大腕", "gold"},
      {"4", "溢流", "gold"},       {"5", "易损", "gold"},       {"6", "双刀流", "gold"},
      {"7", "尤里卡", "gold"},     {"8", "重型", "gold"},       {"9", "坦克引擎", "Gold"},
      {"10", "炼狱导管", "prismatic"}, {"11", "钢化你心", "prismatic"}, {"12", "火上浇油", "silver"},
      {"13", "面包和黄油", "silver"}, {"14", "奥术公理", "silver"}, {"15", "灵魂虹吸", "gold"},
  };
  for (const auto& a : augments) db.augments[a[0]] = AugmentMeta{a[1], a[2], {}, ""};

  ChampionStats& hero = db.champions["探险家"] = champion(81, "Ezreal", {"marksman", "mage"});
  hero.win_rate = 52.35f;
  hero.rank = 7;
  hero.augments["疾风骤雨"] = scored(80);
  hero.augments["狙神"] = scored(90);
  hero.augments["大腕"] = scored(70);
  hero.augments["溢流"] = scored(80);
  hero.augments["易损"] = scored(99, "低样本，仅供参考");  // never listed, whatever its score
  hero.augments["双刀流"] = scored(68, "", true);          // the flag alone does not exclude
  hero.augments["尤里卡"] = scored(75);
  hero.augments["重型"] = scored(65);
  hero.augments["灵魂虹吸"] = scored(62);
  hero.augments["坦克引擎"] = scored(100);                 // "Gold" is no tier
  hero.augments["未知强化"] = scored(100);                 // not in augments.json
  hero.augments["10"] = scored(100);                       // keyed by id text
  hero.augments["炼狱导管"] = scored(50);
  hero.augments["钢化你心"] = scored(55);
  hero.augments["火上浇油"] = scored(1);
  hero.augments["面包和黄油"] = scored(0);
  return db;
}

TEST(HeroGuide, UnknownHeroGivesNothing) {
  const auto db = guide_database();
  EXPECT_FALSE(db.lookup_hero_build("不存在的英雄", {}, {}).has_value());
  EXPECT_FALSE(db.lookup_hero_build("", {"披甲龙龟"}, {}).has_value());
  EXPECT_FALSE(db.lookup_hero_build("探险家 ", {}, {}).has_value());
}

TEST(HeroGuide, AliasFindsTheHeroAndIsKeptAsPassed) {
  const auto db = guide_database();
  auto guide = db.lookup_hero_build("ezREAL", {}, {});
  ASSERT_TRUE(guide.has_value());
  EXPECT_EQ(guide->champion_name, "ezREAL");
  EXPECT_EQ(guide->hero_id, 81);
  EXPECT_EQ(guide->rank, 7u);
  EXPECT_EQ(guide->enemy_tip, "");
}

TEST(HeroGuide, EnemyTipByTeamMakeUp) {
  const auto db = guide_database();
  const struct {
    const char* what;
    std::vector<std::string> enemies;
    const char* tip;
  } cases[] = {
      {"no enemies", {}, ""},
      {"none known", {"无名", "Nobody"}, "敌方阵容均衡 → 按当前英雄最高胜率沃林选择"},
      {"two tanks before three mages",
       {"牛头酋长", "披甲龙龟", "黑暗之女", "光辉女郎", "虚空先知"},
       "敌方多前排坦克 → 优先穿透/百分比伤害/灼烧"},
      {"a role listed twice counts twice", {"虚空先知", "黑暗之女"}, "敌方多AP法师 → 优先魔抗/护盾/续航沃林"},
      {"tank and support both count", {"牛头酋长", "光辉女郎"}, "敌方多回复/保护 → 优先重伤装备与持续爆发"},
      {"role words are case-sensitive", {"众星之子"}, "敌方阵容均衡 → 按当前英雄最高胜率沃林选择"},
      {"one tank, two mages, one support, two marksmen, one assassin",
       {"披甲龙龟", "黑暗之女", "光辉女郎", "暗夜猎手", "寒冰射手"},
       "敌方多高伤脆皮 → 优先爆发秒杀/保命/移速"},
      {"found by alias", {"talon", "VAYNE"}, "敌方多高伤脆皮 → 优先爆发秒杀/保命/移速"},
      {"the same champion twice", {"披甲龙龟", "披甲龙龟"}, "敌方多前排坦克 → 优先穿透/百分比伤害/灼烧"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matcher::enemy_composition_tip(db, c.enemies), c.tip) << c.what;
    auto guide = db.lookup_hero_build("探险家", c.enemies, {});
    ASSERT_TRUE(guide.has_value());
    EXPECT_EQ(guide->enemy_tip, c.tip) << c.what;
  }
}

TEST(HeroGuide, TopAugmentsPerTierBySortedScore) {
  const auto db = guide_database();
  auto guide = db.lookup_hero_build("探险家", {}, {});
  ASSERT_TRUE(guide.has_value());
  // Eight gold rows qualify by name; equal scores keep the visiting order (by key).
  EXPECT_EQ(guide->top_gold, (std::vector<std::string>{"狙神", "溢流", "疾风骤雨", "尤里卡", "大腕", "双刀流"}));
  EXPECT_EQ(guide->top_prismatic, (std::vector<std::string>{"钢化你心", "炼狱导管"}));
  EXPECT_EQ(guide->top_silver, (std::vector<std::string>{"火上浇油", "面包和黄油"}));
}

TEST(HeroGuide, CopiesTheHeroStatisticsAndPicks) {
  auto db = guide_database();
  ChampionStats& hero = db.champions["探险家"];
  hero.core_build = {"无尽之刃", "三相之力"};
  hero.core_build_ids = {3031, 3078};
  hero.core_build_wr = 55.5f;
  hero.alt_build = {"耀光"};
  hero.alt_build_ids = {3057};
  hero.alt_build_wr = 49.0f;
  hero.late_items = {"守护天使"};
  hero.late_item_ids = {3026};
  hero.spell_ids = {4, 32};
  hero.augments["易损"].synergy_item_ids = {3031, 3078, 3153, 3046};

  const std::vector<std::string> picked = {"易损", "无名强化", "双刀流", "易损"};
  auto guide = db.lookup_hero_build("探险家", {"披甲龙龟"}, picked);
  ASSERT_TRUE(guide.has_value());
  EXPECT_EQ(guide->core_build, hero.core_build);
  EXPECT_EQ(guide->core_build_ids, hero.core_build_ids);
  EXPECT_EQ(guide->core_build_wr, 55.5f);
  EXPECT_EQ(guide->alt_build_ids, hero.alt_build_ids);
  EXPECT_EQ(guide->late_item_ids, hero.late_item_ids);
  EXPECT_EQ(guide->spells, "");  // empty stays empty
  EXPECT_EQ(guide->spell_ids, hero.spell_ids);
  EXPECT_EQ(guide->picked_augments, picked);
  const std::vector<matcher::AugmentBuildRec> builds = {
      {"易损", "首件大数据联动", {3031, 3078, 3153}, {"无尽之刃", "三相之力", "破败王者之刃"}},
      {"双刀流", "特效触发质变", {3115, 3100, 3124}, {"纳什之牙", "巫妖之祸", "鬼索的狂暴之刃"}},
      {"易损", "首件大数据联动", {3031, 3078, 3153}, {"无尽之刃", "三相之力", "破败王者之刃"}},
  };
  EXPECT_EQ(guide->augment_builds, builds);

  const HeroBuildInfo copy = *guide;
  EXPECT_EQ(copy, *guide);
}

TEST(HeroGuideJson, EmptyGuideWritesEveryKey) {
  EXPECT_EQ(matcher::to_compact_json(HeroBuildInfo{}),
            "{\"hero_id\":0,\"champion_name\":\"\",\"win_rate\":0.0,\"rank\":0,\"core_build\":[],"
            "\"core_build_ids\":[],\"core_build_wr\":0.0,\"alt_build\":[],\"alt_build_ids\":[],"
            "\"alt_build_wr\":0.0,\"late_items\":[],\"late_item_ids\":[],\"top_prismatic\":[],"
            "\"top_gold\":[],\"top_silver\":[],\"spells\":\"\",\"spell_ids\":[],\"enemy_tip\":\"\","
            "\"picked_augments\":[],\"augment_builds\":[]}");
}

TEST(HeroGuideJson, NumbersAndTexts) {
  HeroBuildInfo g;
  g.hero_id = -3;
  g.win_rate = std::numeric_limits<float>::quiet_NaN();
  g.rank = 4294967295u;
  g.core_build_wr = std::numeric_limits<float>::infinity();
  g.alt_build_wr = 1e-7f;
  g.champion_name = std::string("a\"b\\c\b\t\n\f\r\x01\x1f\x7f") + "é阿狸";
  const std::string json = matcher::to_compact_json(g);
  EXPECT_NE(json.find("\"hero_id\":-3,"), std::string::npos);
  EXPECT_NE(json.find("\"champion_name\":\"a\\\"b\\\\c\\b\\t\\n\\f\\r\\u0001\\u001f\x7f" "é阿狸\""),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"win_rate\":null,\"rank\":4294967295,"), std::string::npos);
  EXPECT_NE(json.find("\"core_build_wr\":null,"), std::string::npos);
  EXPECT_NE(json.find("\"alt_build_wr\":1e-7,"), std::string::npos);

  const struct {
    float value;
    const char* text;
  } floats[] = {{50.0f, "50.0"}, {52.35f, "52.35"}, {0.0f, "0.0"}, {53.2f, "53.2"}, {-1.5f, "-1.5"}};
  for (const auto& f : floats) {
    HeroBuildInfo one;
    one.win_rate = f.value;
    EXPECT_NE(matcher::to_compact_json(one).find(std::string("\"win_rate\":") + f.text + ","), std::string::npos)
        << f.text;
  }
}

TEST(HeroGuideJson, AugmentBuildRecords) {
  const matcher::AugmentBuildRec rec{"升级：耀光", "咒刃必出", {3100, 4645}, {"巫妖之祸", "影焰"}};
  EXPECT_EQ(matcher::to_compact_json(rec),
            "{\"augment_name\":\"升级：耀光\",\"reason\":\"咒刃必出\",\"item_ids\":[3100,4645],"
            "\"item_names\":[\"巫妖之祸\",\"影焰\"]}");
  EXPECT_EQ(matcher::to_compact_json(std::vector<matcher::AugmentBuildRec>{}), "[]");
  EXPECT_EQ(matcher::to_compact_json(std::vector<matcher::AugmentBuildRec>{rec, rec}),
            "[" + matcher::to_compact_json(rec) + "," + matcher::to_compact_json(rec) + "]");
}

using test_support::read_file;

TEST(HeroGuideJson, GoldenGuideFromTheFixtureFiles) {
  const std::string dir = std::string(VORLINK_TEST_DATA_DIR) + "/matcher/";
  auto db = AugmentDatabase::load(dir + "guide_augments.json", dir + "guide_stats.json");
  ASSERT_TRUE(db.ok()) << db.error();
  auto guide = db->lookup_hero_build("探险家", {"牛头酋长", "rammus"}, {"暴击律动", "升级：耀光", "无名强化"});
  ASSERT_TRUE(guide.has_value());
  const std::string golden = read_file(dir + "guide_hero_build.golden.json");
  ASSERT_FALSE(golden.empty());
  EXPECT_EQ(matcher::to_compact_json(*guide), golden);
}

}  // namespace
