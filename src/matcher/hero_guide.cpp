/*
 * Assembles the guide for one hero from the loaded database. lookup_hero_build finds the champion,
 * copies its builds and spells, then adds ranked augments per tier, a tip about the enemy team and
 * item advice for picked augments. The result owns all its data and does not refer back to the
 * database. The functions at the end turn guides and advice records into JSON.
 */
#include "matcher/hero_guide.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/json_fields.h"
#include "matcher/database.h"

namespace matcher {

namespace {

// Counts role tags, not champions: one tagged both tank and mage raises both counters. Other role
// texts are ignored.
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

  // Returns null for any other tier text, which makes the caller drop that augment.
  std::vector<Entry>* list_for(std::string_view tier) {
    if (tier == "prismatic") return &prismatic;
    if (tier == "gold") return &gold;
    if (tier == "silver") return &silver;
    return nullptr;
  }
};

// Takes the entries by value so their names can be moved out. The stable sort leaves equal scores
// in the order they arrived, which is the sorted key order of the hero's augment map.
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
  // The views point into db.augments, so this map must not outlive the call. If two entries share
  // a name, the later one in key order sets the tier.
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

}  // namespace

std::string enemy_composition_tip(const AugmentDatabase& db, const std::vector<std::string>& enemies) {
  if (enemies.empty()) return {};
  RoleCounts counts;
  for (const auto& enemy : enemies) {
    const ChampionStats* champion = db.find_champion(enemy);
    // Unknown names are skipped, so a list made up only of unknown names ends in the balanced tip,
    // not in an empty one.
    if (!champion) continue;
    for (const auto& role : champion->roles) counts.add(role);
  }
  // The first threshold reached wins, so this order is the priority. Two tanks and three mages
  // give the tank tip; two marksmen and one assassin reach the combined 3 of the last test if no
  // earlier one applies.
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
  // Keeps the name as the caller passed it, not a title taken from the record.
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

// Key names and their order come from the visit_fields lists in the header, so a new member has to
// be added there to appear in the JSON.
void write_json(base::JsonWriter& w, const AugmentBuildRec& rec) { base::json::write_fields(w, rec); }
void write_json(base::JsonWriter& w, const std::vector<AugmentBuildRec>& recs) { base::json::write_value(w, recs); }
void write_json(base::JsonWriter& w, const HeroBuildInfo& guide) { base::json::write_fields(w, guide); }

std::string to_compact_json(const AugmentBuildRec& rec) { return base::json::to_compact_text(rec); }
std::string to_compact_json(const std::vector<AugmentBuildRec>& recs) { return base::json::to_compact_text(recs); }
std::string to_compact_json(const HeroBuildInfo& guide) { return base::json::to_compact_text(guide); }

}  // namespace matcher
