/*
 * Turns each picked augment name into a short item recommendation for the hero being played.
 * build_augment_synergies first uses the item ids stored with the hero's own augment statistics;
 * when there are none, rule_build_for searches three constant tables in turn. A matching rule
 * holds several variants, and apply picks the first whose condition fits the traits that
 * hero_traits derived from roles and core build. The tables are read only and no state is kept
 * between calls, so results depend only on the arguments and the database.
 */
#include "matcher/build_rules.h"

#include <algorithm>
#include <array>
#include <initializer_list>

#include "matcher/database.h"
#include "matcher/items.h"

namespace matcher {

namespace {

// These id lists classify a hero by its core build. They are searched linearly, so their order
// carries no meaning, but each array's declared size has to change along with its entries.
constexpr std::array<int32_t, 12> kMageItems{2503, 3003, 3089, 3100, 3115, 3118,
                                             4633, 4645, 4646, 6653, 6655, 6657};
constexpr std::array<int32_t, 8> kTankItems{2501, 2502, 3068, 3083, 3084, 6662, 6664, 6665};
constexpr std::array<int32_t, 7> kEnchanterItems{3107, 3222, 3504, 6616, 6617, 6620, 6621};

// Conditions are not exclusive: a hero can be both mage and tank, and then the order of variants
// inside a rule decides. The 升级：耀光 rule tests Mage first, while the 溢流 rule tests Tank first, so
// the same hero is treated as a mage by one and as a tank by the other.
enum class When { Always, Mage, Tank, NotTank, Enchanter, MageAndNotTank };

// The name is a view of a string literal, which lives for the whole program; apply copies it into
// an owning string before it leaves this file.
struct Item {
  int32_t id;
  std::string_view name;
};

// Two or three items; a zero id marks an unused third slot.
struct Variant {
  // Checked by holds. The final variant of a rule has to stay Always, since apply would otherwise
  // return a record with no reason and no items for a hero that fits none.
  When when;
  std::array<Item, 3> items;
  std::string_view reason;
};

// Variants are tried top-down; the last one of every rule applies unconditionally.
using Rule = std::initializer_list<Variant>;

// Rule is an initializer_list, which only refers to its elements. They live as long as the
// constant tables below because they are initialized in place there; a Rule copied from a
// short-lived list would dangle.
struct NamedRule {
  std::string_view name;
  Rule variants;
};

// Name groups are searched in table order, so a name listed in two groups would get the first
// group's rule.
struct SharedRule {
  std::initializer_list<std::string_view> names;
  Rule variants;
};

bool holds(When when, const HeroTraits& t) {
  switch (when) {
    case When::Always: return true;
    case When::Mage: return t.mage;
    case When::Tank: return t.tank;
    case When::NotTank: return !t.tank;
    case When::Enchanter: return t.enchanter;
    case When::MageAndNotTank: return t.mage && !t.tank;
  }
  // Reached only for a value outside the enumerators; every named condition returns inside the
  // switch.
  return false;
}

// Names matched exactly.
const NamedRule kExactRules[] = {
    {"钢化你心", {{When::Always, {{{3084, "心之钢"}, {2501, "霸王血铠"}, {2502, "无终恨意"}}}, "任务必出"}}},
    {"沃格勒特的巫师帽", {{When::Always, {{{3089, "灭世者的死亡之帽"}, {3157, "中娅沙漏"}}}, "任务必出"}}},
    {"艾卡西亚的陷落", {{When::Always, {{{3068, "日炎圣盾"}, {6664, "璀璨回响"}}}, "任务必出"}}},
    {"升级：焚天",
     {{When::Always, {{{6610, "焚天"}, {6333, "死亡之舞"}, {3053, "斯特拉克的挑战护手"}}}, "升级必出"}}},
    {"升级：风暴狂涌",
     {{When::Always, {{{4646, "风暴狂涌"}, {4645, "影焰"}, {3089, "灭世者的死亡之帽"}}}, "升级必出"}}},
    {"升级：无尽之刃",
     {{When::Always, {{{3031, "无尽之刃"}, {6676, "收集者"}, {3036, "多米尼克领主的致意"}}}, "升级必出"}}},
    {"升级：花晓之剑",
     {{When::Always, {{{124011, "花晓之剑"}, {3115, "纳什之牙"}, {3124, "鬼索的狂暴之刃"}}}, "升级必出"}}},
    {"升级：耀光",
     {{When::Mage, {{{3100, "巫妖之祸"}, {4645, "影焰"}, {3089, "灭世者的死亡之帽"}}}, "咒刃必出"},
      {When::NotTank, {{{3078, "三相之力"}, {6610, "焚天"}, {3508, "夺萃之镰"}}}, "咒刃必出"},
      {When::Always, {{{6662, "冰脉护手"}, {3084, "心之钢"}, {2502, "无终恨意"}}}, "咒刃必出"}}},
};

// Names that contain the text; tried in this order.
const NamedRule kContainedRules[] = {
    {"升级：收集者",
     {{When::Always, {{{6676, "收集者"}, {3031, "无尽之刃"}, {3036, "多米尼克领主的致意"}}}, "升级必出"}}},
    {"升级：狂妄", {{When::Always, {{{126697, "狂妄"}, {6676, "收集者"}, {6696, "公理圆弧"}}}, "升级必出"}}},
    {"升级：献祭",
     {{When::Always, {{{3068, "日炎圣盾"}, {6664, "璀璨回响"}, {6653, "兰德里的折磨"}}}, "升级必出"}}},
    {"升级：米凯尔",
     {{When::Always, {{{3222, "米凯尔的祝福"}, {6617, "月石再生器"}, {3107, "救赎"}}}, "升级必出"}}},
};

// Several exact names share one rule.
const SharedRule kSharedRules[] = {
    {{"重型", "坦克引擎", "星界躯体", "吞噬灵魂", "歌利亚巨人", "巨像的勇气", "黎明使者的坚决"},
     {{When::MageAndNotTank, {{{4633, "裂隙制造者"}, {6653, "兰德里的折磨"}, {3083, "狂徒铠甲"}}}, "高血量收益"},
      {When::Always, {{{3084, "心之钢"}, {2501, "霸王血铠"}, {2502, "无终恨意"}}}, "高血量联动"}}},
    {{"溢流", "翻倍时间", "由心及物"},
     {{When::Tank, {{{3119, "凛冬之临"}, {3110, "冰霜之心"}, {6657, "时光之杖"}}}, "蓝量转化联动"},
      {When::Mage, {{{3003, "大天使之杖"}, {6657, "时光之杖"}, {2503, "黯炎火炬"}}}, "蓝量转化联动"},
      {When::Always, {{{3004, "魔宗"}, {3110, "冰霜之心"}, {3508, "夺萃之镰"}}}, "蓝量转化联动"}}},
    {{"大腕", "暴击律动", "灵魂虹吸", "关键暴击", "双发快射"},
     {{When::Always, {{{3031, "无尽之刃"}, {3032, "育恩塔尔荒野箭"}, {3094, "疾射火炮"}}}, "暴击核心联动"}}},
    {{"双刀流", "虚幻武器", "嗡嗡怪兽", "秘术冲拳", "吸元秘术"},
     {{When::Mage, {{{3115, "纳什之牙"}, {3100, "巫妖之祸"}, {3124, "鬼索的狂暴之刃"}}}, "特效触发质变"},
      {When::Always, {{{3153, "破败王者之刃"}, {3124, "鬼索的狂暴之刃"}, {6672, "海妖杀手"}}}, "攻击特效质变"}}},
    {{"尤里卡", "超强大脑", "超凡邪恶", "回归基本功"},
     {{When::Enchanter, {{{6617, "月石再生器"}, {6621, "黎明核心"}, {3089, "灭世者的死亡之帽"}}}, "高法强/技能强化"},
      {When::Mage, {{{3089, "灭世者的死亡之帽"}, {4645, "影焰"}, {2503, "黯炎火炬"}}}, "高法强质变"},
      {When::NotTank, {{{6676, "收集者"}, {3161, "朔极之矛"}, {3031, "无尽之刃"}}}, "技能高频爆发"},
      {When::Always, {{{2502, "无终恨意"}, {3084, "心之钢"}, {6665, "千变者贾修"}}}, "技能高频强化"}}},
    {{"会心治疗", "全心为你", "灵魄炸弹", "死亡之环", "喂呜喂呜", "迷人蝴蝶", "风语者的祝福"},
     {{When::Always, {{{6617, "月石再生器"}, {6621, "黎明核心"}, {3107, "救赎"}}}, "奶盾回复联动"}}},
    {{"易损"},
     {{When::Mage, {{{2503, "黯炎火炬"}, {6653, "兰德里的折磨"}, {4645, "影焰"}}}, "装备灼烧暴击"},
      {When::NotTank, {{{3031, "无尽之刃"}, {6676, "收集者"}, {3153, "破败王者之刃"}}}, "装备特效暴击"},
      {When::Always, {{{3084, "心之钢"}, {2502, "无终恨意"}, {6653, "兰德里的折磨"}}}, "装备特效暴击"}}},
    {{"珠光护手", "珠光手镯"},
     {{When::Mage, {{{3031, "无尽之刃"}, {4645, "影焰"}, {3089, "灭世者的死亡之帽"}}}, "技能暴击质变"},
      {When::Always, {{{3031, "无尽之刃"}, {6676, "收集者"}, {3036, "多米尼克领主的致意"}}}, "技能暴击质变"}}},
    {{"炼狱导管"},
     {{When::Always, {{{2503, "黯炎火炬"}, {6653, "兰德里的折磨"}, {3118, "残疫"}}}, "灼烧减CD"}}},
    {{"火上浇油"},
     {{When::Mage, {{{3115, "纳什之牙"}, {2503, "黯炎火炬"}, {6653, "兰德里的折磨"}}}, "普攻叠灼烧"},
      {When::Always, {{{3085, "卢安娜的飓风"}, {6672, "海妖杀手"}, {3124, "鬼索的狂暴之刃"}}}, "普攻叠灼烧"}}},
    {{"奥术公理"},
     {{When::Mage, {{{3118, "残疫"}, {4645, "影焰"}, {3089, "灭世者的死亡之帽"}}}, "大招返还CD"},
      {When::Always, {{{6696, "公理圆弧"}, {6676, "收集者"}, {6694, "赛瑞尔达的怨恨"}}}, "大招返还CD"}}},
    {{"尖端发明家"},
     {{When::Tank, {{{2502, "无终恨意"}, {3084, "心之钢"}, {3119, "凛冬之临"}}}, "装备急速质变"},
      {When::Mage, {{{6655, "卢登的回声"}, {4646, "风暴狂涌"}, {3157, "中娅沙漏"}}}, "装备急速质变"},
      {When::Always, {{{6692, "星蚀"}, {6610, "焚天"}, {6673, "不朽盾弓"}}}, "装备急速质变"}}},
    {{"蛋白粉奶昔"},
     {{When::Always, {{{6665, "千变者贾修"}, {3065, "振奋盔甲"}, {2502, "无终恨意"}}}, "双抗转奶盾"}}},
};

// Compares with ==, so string elements are matched by content even when the value is a literal or
// a string_view. It needs just begin() and end(), which lets it serve vectors, arrays and
// initializer lists alike.
template <class List, class T>
bool contains(const List& list, const T& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// One shared id is enough, and an empty id list gives false.
template <class Items>
bool holds_any(const std::vector<int32_t>& ids, const Items& wanted) {
  return std::any_of(ids.begin(), ids.end(), [&](int32_t id) { return contains(wanted, id); });
}

// Expects a rule already matched by name. For 升级：耀光 and a hero with neither mage nor tank set, the
// Mage variant is passed over, NotTank holds, and the record gets ids 3078, 6610 and 3508; the
// Always variant is never looked at.
AugmentBuildRec apply(std::string_view augment_name, const Rule& rule, const HeroTraits& traits) {
  AugmentBuildRec rec;
  rec.augment_name = std::string(augment_name);
  for (const Variant& variant : rule) {
    if (!holds(variant.when, traits)) continue;
    rec.reason = std::string(variant.reason);
    for (const Item& item : variant.items) {
      // A variant written with two items leaves the third slot zero-initialized. Skipping it keeps
      // an item 0 with an empty name out of the advice.
      if (item.id == 0) continue;
      // Id and name are appended together so that both lists stay the same length and index for
      // index.
      rec.item_ids.push_back(item.id);
      rec.item_names.emplace_back(item.name);
    }
    // Without this stop the Always variant would add its items to those of the variant already
    // chosen.
    break;
  }
  return rec;
}

constexpr size_t kMaxStatisticsItems = 3;

}  // namespace

HeroTraits hero_traits(const ChampionStats& hero) {
  HeroTraits t;
  // Either the role or a single listed item is sufficient, so a hero with no mage role but 3089 in
  // the core build counts as a mage. Adding 3068 to that build makes the hero a tank as well.
  t.mage = contains(hero.roles, "mage") || holds_any(hero.core_build_ids, kMageItems);
  t.tank = contains(hero.roles, "tank") || holds_any(hero.core_build_ids, kTankItems);
  // Unlike the two above, this needs both the support role and a listed item, so a support with a
  // pure tank build is not an enchanter.
  t.enchanter = contains(hero.roles, "support") && holds_any(hero.core_build_ids, kEnchanterItems);
  return t;
}

// Exact names come before contained ones, so a full match wins over a partial one. In the second
// pass the augment name must contain the rule's text, not the other way round: a name with extra
// words after 升级：收集者 still matches, a shortened one does not. An empty name matches nothing.
std::optional<AugmentBuildRec> rule_build_for(std::string_view augment_name, const HeroTraits& traits) {
  for (const NamedRule& rule : kExactRules)
    if (augment_name == rule.name) return apply(augment_name, rule.variants, traits);
  for (const NamedRule& rule : kContainedRules)
    if (augment_name.find(rule.name) != std::string_view::npos) return apply(augment_name, rule.variants, traits);
  for (const SharedRule& rule : kSharedRules)
    if (contains(rule.names, augment_name)) return apply(augment_name, rule.variants, traits);
  return std::nullopt;
}

std::vector<AugmentBuildRec> AugmentDatabase::build_augment_synergies(
    const ChampionStats& hero, const std::vector<std::string>& picked) const {
  // Traits depend on the hero alone, so one computation serves all picked names.
  const HeroTraits traits = hero_traits(hero);
  std::vector<AugmentBuildRec> out;
  for (const std::string& name : picked) {
    auto stat = hero.augments.find(name);
    // An entry without item ids counts as no statistics and falls through to the built-in rules.
    if (stat != hero.augments.end() && !stat->second.synergy_item_ids.empty()) {
      const auto& ids = stat->second.synergy_item_ids;
      AugmentBuildRec rec;
      rec.augment_name = name;
      rec.reason = "首件大数据联动";
      // The min keeps the end iterator inside the list: five ids give the first three in stored
      // order, two ids give both.
      rec.item_ids.assign(ids.begin(), ids.begin() + std::min(ids.size(), kMaxStatisticsItems));
      for (int32_t id : rec.item_ids) rec.item_names.push_back(item_cn_name(id, hero));
      out.push_back(std::move(rec));
      continue;
    }
    // A name with neither statistics nor a rule adds nothing, so a result must be paired with its
    // augment through augment_name, not by index. A name picked twice yields two records.
    if (auto rec = rule_build_for(name, traits)) out.push_back(std::move(*rec));
  }
  return out;
}

}  // namespace matcher
