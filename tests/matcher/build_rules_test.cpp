#include "matcher/build_rules.h"

#include <gtest/gtest.h>

#include "matcher/database.h"
#include "matcher/items.h"

namespace {

using matcher::AugmentBuildRec;
using matcher::AugmentDatabase;
using matcher::AugmentStat;
using matcher::ChampionStats;
using matcher::HeroTraits;

ChampionStats hero_with(std::vector<std::string> roles, std::vector<int32_t> core_ids) {
  ChampionStats hero;
  hero.roles = std::move(roles);
  hero.core_build_ids = std::move(core_ids);
  return hero;
}

TEST(HeroTraits, FromRolesAndCoreItems) {
  const struct {
    const char* what;
    std::vector<std::string> roles;
    std::vector<int32_t> core;
    HeroTraits want;
  } cases[] = {
      {"nothing", {}, {}, {}},
      {"mage role", {"mage"}, {}, {true, false, false}},
      {"mage item", {}, {3031, 6655}, {true, false, false}},
      {"tank role", {"tank"}, {}, {false, true, false}},
      {"tank item", {"fighter"}, {3068}, {false, true, false}},
      {"both by items", {}, {3089, 2502}, {true, true, false}},
      {"role words are case-sensitive", {"Mage", "TANK"}, {}, {}},
      {"support without enchanter item", {"support"}, {3031}, {}},
      {"support with enchanter item", {"support"}, {6617}, {false, false, true}},
      {"enchanter item without support role", {"mage"}, {3504}, {true, false, false}},
      {"support with no core build", {"support"}, {}, {}},
      {"crit build", {}, {3031, 3085}, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(matcher::hero_traits(hero_with(c.roles, c.core)), c.want) << c.what;
  }
}

struct RuleCase {
  const char* name;
  HeroTraits traits;
  std::vector<int32_t> ids;  // empty: no rule applies
  const char* reason;
};

constexpr HeroTraits kPlain{};
constexpr HeroTraits kMage{true, false, false};
constexpr HeroTraits kTank{false, true, false};
constexpr HeroTraits kMageTank{true, true, false};
constexpr HeroTraits kEnchanter{false, false, true};
constexpr HeroTraits kEnchanterTank{false, true, true};

TEST(AugmentBuildRules, VariantsInTheirOwnPrecedence) {
  const RuleCase cases[] = {
      // exact names
      {"钢化你心", kPlain, {3084, 2501, 2502}, "任务必出"},
      {"沃格勒特的巫师帽", kMage, {3089, 3157}, "任务必出"},
      {"艾卡西亚的陷落", kTank, {3068, 6664}, "任务必出"},
      {"升级：焚天", kPlain, {6610, 6333, 3053}, "升级必出"},
      {"升级：风暴狂涌", kPlain, {4646, 4645, 3089}, "升级必出"},
      {"升级：无尽之刃", kPlain, {3031, 6676, 3036}, "升级必出"},
      {"升级：花晓之剑", kPlain, {124011, 3115, 3124}, "升级必出"},
      {"升级：耀光", kMageTank, {3100, 4645, 3089}, "咒刃必出"},
      {"升级：耀光", kPlain, {3078, 6610, 3508}, "咒刃必出"},
      {"升级：耀光", kTank, {6662, 3084, 2502}, "咒刃必出"},
      // contained texts
      {"升级：收集者", kPlain, {6676, 3031, 3036}, "升级必出"},
      {"棱彩升级：收集者Ⅱ", kPlain, {6676, 3031, 3036}, "升级必出"},
      {"升级：狂妄", kPlain, {126697, 6676, 6696}, "升级必出"},
      {"升级：献祭之火", kPlain, {3068, 6664, 6653}, "升级必出"},
      {"升级：米凯尔", kPlain, {3222, 6617, 3107}, "升级必出"},
      {"升级：无尽之刃Ⅱ", kPlain, {}, ""},  // table A needs the exact name
      {"升级:收集者", kPlain, {}, ""},       // the colon must be the full-width one
      // health rule needs mage and not tank together
      {"歌利亚巨人", kMage, {4633, 6653, 3083}, "高血量收益"},
      {"歌利亚巨人", kMageTank, {3084, 2501, 2502}, "高血量联动"},
      {"重型", kPlain, {3084, 2501, 2502}, "高血量联动"},
      // mana rule tests tank before mage
      {"溢流", kMageTank, {3119, 3110, 6657}, "蓝量转化联动"},
      {"翻倍时间", kMage, {3003, 6657, 2503}, "蓝量转化联动"},
      {"由心及物", kPlain, {3004, 3110, 3508}, "蓝量转化联动"},
      {"双发快射", kMage, {3031, 3032, 3094}, "暴击核心联动"},
      // on-hit rule tests mage first
      {"双刀流", kMageTank, {3115, 3100, 3124}, "特效触发质变"},
      {"吸元秘术", kTank, {3153, 3124, 6672}, "攻击特效质变"},
      // ability-haste rule: enchanter, mage, not tank, otherwise
      {"尤里卡", kEnchanterTank, {6617, 6621, 3089}, "高法强/技能强化"},
      {"超强大脑", kMageTank, {3089, 4645, 2503}, "高法强质变"},
      {"超凡邪恶", kPlain, {6676, 3161, 3031}, "技能高频爆发"},
      {"回归基本功", kTank, {2502, 3084, 6665}, "技能高频强化"},
      {"风语者的祝福", kTank, {6617, 6621, 3107}, "奶盾回复联动"},
      // "易损" tests mage first
      {"易损", kMageTank, {2503, 6653, 4645}, "装备灼烧暴击"},
      {"易损", kPlain, {3031, 6676, 3153}, "装备特效暴击"},
      {"易损", kTank, {3084, 2502, 6653}, "装备特效暴击"},
      {"珠光护手", kMage, {3031, 4645, 3089}, "技能暴击质变"},
      {"珠光手镯", kTank, {3031, 6676, 3036}, "技能暴击质变"},
      {"炼狱导管", kEnchanter, {2503, 6653, 3118}, "灼烧减CD"},
      {"火上浇油", kMage, {3115, 2503, 6653}, "普攻叠灼烧"},
      {"火上浇油", kTank, {3085, 6672, 3124}, "普攻叠灼烧"},
      {"奥术公理", kMage, {3118, 4645, 3089}, "大招返还CD"},
      {"奥术公理", kPlain, {6696, 6676, 6694}, "大招返还CD"},
      // "尖端发明家" tests tank before mage
      {"尖端发明家", kMageTank, {2502, 3084, 3119}, "装备急速质变"},
      {"尖端发明家", kMage, {6655, 4646, 3157}, "装备急速质变"},
      {"尖端发明家", kPlain, {6692, 6610, 6673}, "装备急速质变"},
      {"蛋白粉奶昔", kPlain, {6665, 3065, 2502}, "双抗转奶盾"},
      // names that no rule knows
      {"炼狱导管 ", kPlain, {}, ""},
      {"", kPlain, {}, ""},
      {"疾风骤雨", kMage, {}, ""},
  };
  for (const auto& c : cases) {
    auto rec = matcher::rule_build_for(c.name, c.traits);
    if (c.ids.empty()) {
      EXPECT_FALSE(rec.has_value()) << c.name;
      continue;
    }
    ASSERT_TRUE(rec.has_value()) << c.name;
    EXPECT_EQ(rec->augment_name, c.name);
    EXPECT_EQ(rec->item_ids, c.ids) << c.name;
    EXPECT_EQ(rec->reason, c.reason) << c.name;
    EXPECT_EQ(rec->item_names.size(), rec->item_ids.size()) << c.name;
  }
}

// Every rule writes the same item names as the built-in item table; 3053 is
// the one item the table does not carry.
TEST(AugmentBuildRules, RuleItemNamesAgreeWithTheItemTable) {
  const char* names[] = {"钢化你心", "沃格勒特的巫师帽", "艾卡西亚的陷落", "升级：焚天", "升级：风暴狂涌",
                         "升级：无尽之刃", "升级：花晓之剑", "升级：耀光", "升级：收集者", "升级：狂妄",
                         "升级：献祭", "升级：米凯尔", "重型", "坦克引擎", "星界躯体", "吞噬灵魂",
                         "歌利亚巨人", "巨像的勇气", "黎明使者的坚决", "溢流", "翻倍时间", "由心及物",
                         "大腕", "暴击律动", "灵魂虹吸", "关键暴击", "双发快射", "双刀流", "虚幻武器",
                         "嗡嗡怪兽", "秘术冲拳", "吸元秘术", "尤里卡", "超强大脑", "超凡邪恶", "回归基本功",
                         "会心治疗", "全心为你", "灵魄炸弹", "死亡之环", "喂呜喂呜", "迷人蝴蝶",
                         "风语者的祝福", "易损", "珠光护手", "珠光手镯", "炼狱导管", "火上浇油", "奥术公理",
                         "尖端发明家", "蛋白粉奶昔"};
  const HeroTraits all_traits[] = {kPlain, kMage, kTank, kMageTank, kEnchanter, kEnchanterTank};
  for (const char* name : names) {
    for (const auto& traits : all_traits) {
      auto rec = matcher::rule_build_for(name, traits);
      ASSERT_TRUE(rec.has_value()) << name;
      ASSERT_GE(rec->item_ids.size(), 2u) << name;
      for (size_t i = 0; i < rec->item_ids.size(); ++i) {
        if (rec->item_ids[i] == 3053) {
          EXPECT_EQ(rec->item_names[i], "斯特拉克的挑战护手");
          continue;
        }
        EXPECT_EQ(matcher::builtin_item_name(rec->item_ids[i]).value_or("?"), rec->item_names[i])
            << name << " " << rec->item_ids[i];
      }
    }
  }
}

AugmentStat stat_with_synergy(std::vector<int32_t> ids) {
  AugmentStat stat;
  stat.grade = "A";
  stat.synergy_item_ids = std::move(ids);
  return stat;
}

TEST(AugmentSynergies, StatisticsFirstThenTablesInPickedOrder) {
  const AugmentDatabase db;
  ChampionStats hero = hero_with({"marksman"}, {3031, 3085});
  hero.core_build = {"无尽", "飓风"};
  hero.augments["暴击律动"] = stat_with_synergy({3085, 3031, 3053, 3046, 3094});
  hero.augments["钢化你心"] = stat_with_synergy({3068});
  hero.augments["炼狱导管"] = stat_with_synergy({});
  hero.augments["1205"] = stat_with_synergy({3089});  // keyed by id text: never a picked name

  const std::vector<std::string> picked = {"暴击律动", "疾风骤雨", "钢化你心", "炼狱导管", "1205x",
                                           "溢流",     "炼狱导管"};
  const auto recs = db.build_augment_synergies(hero, picked);
  const std::vector<AugmentBuildRec> want = {
      {"暴击律动", "首件大数据联动", {3085, 3031, 3053}, {"飓风", "无尽", "装备#3053"}},
      {"钢化你心", "首件大数据联动", {3068}, {"日炎圣盾"}},
      {"炼狱导管", "灼烧减CD", {2503, 6653, 3118}, {"黯炎火炬", "兰德里的折磨", "残疫"}},
      {"溢流", "蓝量转化联动", {3004, 3110, 3508}, {"魔宗", "冰霜之心", "夺萃之镰"}},
      {"炼狱导管", "灼烧减CD", {2503, 6653, 3118}, {"黯炎火炬", "兰德里的折磨", "残疫"}},
  };
  EXPECT_EQ(recs, want);
}

TEST(AugmentSynergies, TraitsComeFromTheHeroPassedIn) {
  const AugmentDatabase db;
  const auto support = hero_with({"support"}, {3031});
  const auto enchanter = hero_with({"support"}, {3222});
  EXPECT_EQ(db.build_augment_synergies(support, {"尤里卡"}).at(0).reason, "技能高频爆发");
  EXPECT_EQ(db.build_augment_synergies(enchanter, {"尤里卡"}).at(0).reason, "高法强/技能强化");
  EXPECT_TRUE(db.build_augment_synergies(enchanter, {}).empty());
}

}  // namespace
