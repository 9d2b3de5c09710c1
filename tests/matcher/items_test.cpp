/*
 * Checks how an item id becomes a display name. The hero's own id and name lists are tried first,
 * paired by position, in the order core, alternative, late. After them comes a built-in table, and
 * last a placeholder that contains the id.
 */
#include "matcher/items.h"

#include <gtest/gtest.h>

#include "matcher/database.h"

namespace {

using matcher::ChampionStats;
using matcher::item_cn_name;

// With no hero lists, only the table and the placeholder are left. Zero, negative and very large
// ids get a placeholder too, so a name always comes back.
TEST(ItemNames, BuiltInTableAndPlaceholderForAHeroWithoutLists) {
  const ChampionStats hero;
  const struct {
    int32_t id;
    const char* name;
  } cases[] = {
      {3031, "无尽之刃"},       {8010, "放血者的诅咒"}, {2501, "霸王血铠"},   {124011, "花晓之剑"},
      {126697, "狂妄"},         {6696, "公理圆弧"},     {3135, "虚空之杖"},   {3053, "装备#3053"},
      {0, "装备#0"},            {-5, "装备#-5"},        {3504, "装备#3504"},  {2147483647, "装备#2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(item_cn_name(c.id, hero), c.name) << c.id;
}

TEST(ItemNames, HeroPairsWinOverTheTableInCoreAltLateOrder) {
  ChampionStats hero;
  hero.core_build = {"核心无尽", "核心三相", "核心饮血"};
  hero.core_build_ids = {3031, 3078, 3072, 3046};  // the fourth id has no name
  hero.alt_build = {"备选三相", "备选幻影"};
  hero.alt_build_ids = {3078, 3046};
  hero.late_items = {"后期无尽", "后期幻影", "后期守护天使"};
  hero.late_item_ids = {3031, 3046, 3026};

  EXPECT_EQ(item_cn_name(3031, hero), "核心无尽");   // core before late, and before the table
  EXPECT_EQ(item_cn_name(3078, hero), "核心三相");   // core before alt
  EXPECT_EQ(item_cn_name(3046, hero), "备选幻影");   // not through core: past its name list
  EXPECT_EQ(item_cn_name(3026, hero), "后期守护天使");
  EXPECT_EQ(item_cn_name(3089, hero), "灭世者的死亡之帽");
  EXPECT_EQ(item_cn_name(9999, hero), "装备#9999");
}

// Id 3031 sits at index 1, but there is only one core name, so the table answers. The spare late
// name is ignored in the same way.
TEST(ItemNames, IdPastTheShorterListFallsToLaterPairsOrTheTable) {
  ChampionStats hero;
  hero.core_build = {"甲"};
  hero.core_build_ids = {1001, 3031};
  hero.late_items = {"乙", "丙"};
  hero.late_item_ids = {1002};
  EXPECT_EQ(item_cn_name(3031, hero), "无尽之刃");
  EXPECT_EQ(item_cn_name(1002, hero), "乙");
  EXPECT_EQ(item_cn_name(1001, hero), "甲");
}

// The table lookup alone returns no value for an unknown id. The placeholder is added by
// item_cn_name.
TEST(ItemNames, BuiltInLookUp) {
  EXPECT_EQ(matcher::builtin_item_name(3084).value_or(""), "心之钢");
  EXPECT_FALSE(matcher::builtin_item_name(3053).has_value());
  EXPECT_FALSE(matcher::builtin_item_name(-3031).has_value());
}

}  // namespace
