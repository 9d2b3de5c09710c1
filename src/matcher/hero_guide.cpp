#include "matcher/hero_guide.h"

#include <algorithm>
#include <array>
#include <utility>

#include "matcher/database.h"

namespace matcher {

namespace {

struct RoleCounts {
  int marksman = 0;
  int assassin = 0;
  int support = 0;
  int tank = 0;
  int mage = 0;

  void add(std::string_view role) {
    if (role == "marksman") ++marksman;
    else if (role == "assassin") ++assassin;
    else if (role == "support") ++support;
    else if (role == "tank") ++tank;
    else if (role == "mage") ++mage;
  }
};

struct TierLists {
  using Entry = std::pair<std::string, uint32_t>;  // augment name, score
  std::vector<Entry> prismatic, gold, silver;

  std::vector<Entry>* list_for(std::string_view tier) {
    if (tier == "prismatic") return &prismatic;
    if (tier == "gold") return &gold;
    if (tier == "silver") return &silver;
    return nullptr;
  }
};

std::vector<std::string> best_names(std::vector<TierLists::Entry> entries) {
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::vector<std::string> names;
  for (size_t i = 0; i < entries.size() && i < kTopAugmentsPerTier; ++i) names.push_back(std::move(entries[i].first));
  return names;
}

// Augments of each tier ranked by the hero's score; low-sample rows (by their
// note) and names that augments.json does not know are left out.
void fill_top_augments(const AugmentDatabase& db, const ChampionStats& hero, HeroBuildInfo& guide) {
  TextMap<std::string_view> tier_by_name;
  for (const auto& [id, meta] : db.augments) tier_by_name[meta.name] = meta.tier;

  TierLists lists;
  for (const auto& [key, stat] : hero.augments) {
    if (stat.note.find("低样本") != std::string::npos) continue;
    auto tier = tier_by_name.find(key);
    if (tier == tier_by_name.end()) continue;
    if (auto* list = lists.list_for(tier->second)) list->emplace_back(key, stat.score);
  }
  guide.top_prismatic = best_names(std::move(lists.prismatic));
  guide.top_gold = best_names(std::move(lists.gold));
  guide.top_silver = best_names(std::move(lists.silver));
}

void write_texts(base::JsonWriter& w, const std::vector<std::string>& texts) {
  w.begin_array();
  for (const auto& text : texts) w.string(text);
  w.end_array();
}

void write_ids(base::JsonWriter& w, const std::vector<int32_t>& ids) {
  w.begin_array();
  for (int32_t id : ids) w.integer(id);
  w.end_array();
}

}  // namespace

std::string enemy_composition_tip(const AugmentDatabase& db, const std::vector<std::string>& enemies) {
  if (enemies.empty()) return {};
  RoleCounts counts;
  for (const auto& enemy : enemies) {
    const ChampionStats* champion = db.find_champion(enemy);
    if (!champion) continue;
    for (const auto& role : champion->roles) counts.add(role);
  }
  if (counts.tank >= 2) return "敌方多前排坦克 → 优先穿透/百分比伤害/灼烧";
  if (counts.mage >= 3) return "敌方多AP法师 → 优先魔抗/护盾/续航沃林";
  if (counts.support >= 2) return "敌方多回复/保护 → 优先重伤装备与持续爆发";
  if (counts.marksman + counts.assassin >= 3) return "敌方多高伤脆皮 → 优先爆发秒杀/保命/移速";
  return "敌方阵容均衡 → 按当前英雄最高胜率沃林选择";
}

std::optional<HeroBuildInfo> AugmentDatabase::lookup_hero_build(std::string_view hero,
                                                                const std::vector<std::string>& enemies,
                                                                const std::vector<std::string>& picked) const {
  const ChampionStats* stats = find_champion(hero);
  if (!stats) return std::nullopt;

  HeroBuildInfo guide;
  guide.hero_id = stats->id;
  guide.champion_name = std::string(hero);
  guide.win_rate = stats->win_rate;
  guide.rank = stats->rank;
  guide.core_build = stats->core_build;
  guide.core_build_ids = stats->core_build_ids;
  guide.core_build_wr = stats->core_build_wr;
  guide.alt_build = stats->alt_build;
  guide.alt_build_ids = stats->alt_build_ids;
  guide.alt_build_wr = stats->alt_build_wr;
  guide.late_items = stats->late_items;
  guide.late_item_ids = stats->late_item_ids;
  fill_top_augments(*this, *stats, guide);
  guide.spells = stats->spells;
  guide.spell_ids = stats->spell_ids;
  guide.enemy_tip = enemy_composition_tip(*this, enemies);
  guide.picked_augments = picked;
  if (!picked.empty()) guide.augment_builds = build_augment_synergies(*stats, picked);
  return guide;
}

void write_json(base::JsonWriter& w, const AugmentBuildRec& rec) {
  w.begin_object();
  w.key("augment_name").string(rec.augment_name);
  w.key("reason").string(rec.reason);
  w.key("item_ids");
  write_ids(w, rec.item_ids);
  w.key("item_names");
  write_texts(w, rec.item_names);
  w.end_object();
}

void write_json(base::JsonWriter& w, const std::vector<AugmentBuildRec>& recs) {
  w.begin_array();
  for (const auto& rec : recs) write_json(w, rec);
  w.end_array();
}

void write_json(base::JsonWriter& w, const HeroBuildInfo& g) {
  w.begin_object();
  w.key("hero_id").integer(g.hero_id);
  w.key("champion_name").string(g.champion_name);
  w.key("win_rate").f32(g.win_rate);
  w.key("rank").unsigned_integer(g.rank);
  w.key("core_build");
  write_texts(w, g.core_build);
  w.key("core_build_ids");
  write_ids(w, g.core_build_ids);
  w.key("core_build_wr").f32(g.core_build_wr);
  w.key("alt_build");
  write_texts(w, g.alt_build);
  w.key("alt_build_ids");
  write_ids(w, g.alt_build_ids);
  w.key("alt_build_wr").f32(g.alt_build_wr);
  w.key("late_items");
  write_texts(w, g.late_items);
  w.key("late_item_ids");
  write_ids(w, g.late_item_ids);
  w.key("top_prismatic");
  write_texts(w, g.top_prismatic);
  w.key("top_gold");
  write_texts(w, g.top_gold);
  w.key("top_silver");
  write_texts(w, g.top_silver);
  w.key("spells").string(g.spells);
  w.key("spell_ids");
  write_ids(w, g.spell_ids);
  w.key("enemy_tip").string(g.enemy_tip);
  w.key("picked_augments");
  write_texts(w, g.picked_augments);
  w.key("augment_builds");
  write_json(w, g.augment_builds);
  w.end_object();
}

namespace {

template <class T>
std::string compact(const T& value) {
  base::JsonWriter w;
  write_json(w, value);
  return w.take();
}

}  // namespace

std::string to_compact_json(const AugmentBuildRec& rec) { return compact(rec); }
std::string to_compact_json(const std::vector<AugmentBuildRec>& recs) { return compact(recs); }
std::string to_compact_json(const HeroBuildInfo& guide) { return compact(guide); }

}  // namespace matcher
