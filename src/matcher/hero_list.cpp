/*
 * Builds the hero list and the detail record of a single hero from the database, then converts
 * them to JSON. Both share the same display name, tier letter and win-rate sort. Where a champion
 * lacks detailed builds, spell combos or augment rates, the detail falls back to the simpler
 * fields of the same champion.
 */
#include "matcher/hero_list.h"

#include <nlohmann/json.hpp>

#include "base/json_fields.h"

namespace matcher {

namespace {

// Stable ordering by win rate, highest first. Insertion keeps it well defined
// even for rates that compare unordered (NaN), which stay where they were met.
template <class Row>
void sort_by_win_rate_desc(std::vector<Row>& rows) {
  for (size_t i = 1; i < rows.size(); ++i) {
    size_t j = i;
    // The j > 0 test must come first, because j - 1 would wrap around at zero. The strict
    // comparison stops at equal rates, and also at NaN: in 50, NaN, 55 the 55 stays last.
    while (j > 0 && rows[j].win_rate > rows[j - 1].win_rate) {
      std::swap(rows[j], rows[j - 1]);
      --j;
    }
  }
}

// Returns a reference to one of its arguments, so both must outlive the use; callers pass entries
// of the champions map.
const std::string& display_name(const std::string& title, const ChampionStats& c) {
  return c.alias_en.empty() ? title : c.alias_en;
}

// The fallback makes up to two combos, each present only if its id list is filled. The zeros are
// pick rate and games, which the older fields do not carry. Values are positional and follow the
// member order of HeroBuildCombo.
std::vector<HeroBuildCombo> builds_of(const ChampionStats& c) {
  if (!c.builds.empty()) return c.builds;
  std::vector<HeroBuildCombo> builds;
  if (!c.core_build_ids.empty()) builds.push_back({c.core_build_ids, c.core_build, c.core_build_wr, 0.0f, 0});
  if (!c.alt_build_ids.empty()) builds.push_back({c.alt_build_ids, c.alt_build, c.alt_build_wr, 0.0f, 0});
  return builds;
}

std::vector<HeroSpellCombo> spell_combos_of(const ChampionStats& c) {
  if (!c.spell_combos.empty()) return c.spell_combos;
  if (c.spells.empty()) return {};
  // The single fallback combo borrows the hero's overall win rate.
  return {{c.spell_ids, c.spells, c.win_rate, 0.0f, 0}};
}

std::vector<HeroEncyclopediaAug> augment_rows_of(const AugmentDatabase& db, const ChampionStats& c) {
  TextMap<const AugmentMeta*> by_name;
  for (const auto& [id, meta] : db.augments) by_name[meta.name] = &meta;

  std::vector<HeroEncyclopediaAug> rows;
  for (const auto& [name, stat] : c.augments) {
    HeroEncyclopediaAug row;
    row.name = name;
    // An augment without metadata still gets a row, with tier and description left empty.
    if (auto meta = by_name.find(name); meta != by_name.end()) {
      row.tier = meta->second->tier;
      row.desc = meta->second->desc;
    }
    // Substituted before sorting, so a row with rate 0 on a hero at 51.2 is ranked as 51.2. NaN
    // also fails the test and takes the hero's rate.
    row.win_rate = stat.win_rate > 0.0f ? stat.win_rate : c.win_rate;
    row.delta = stat.delta;
    row.games = stat.games;
    row.low_sample = stat.low_sample || stat.note.find("低样本") != std::string::npos;
    row.grade = stat.grade;
    row.score = stat.score;
    rows.push_back(std::move(row));
  }
  sort_by_win_rate_desc(rows);
  return rows;
}

}  // namespace

// Rank and win rate are alternatives, tested from the best letter down. Rank 45 at 54.0 is S
// through its win rate, rank 15 at 44.0 is S through its rank, and rank 0 at 50.0 is B.
std::string hero_tier_letter(uint32_t rank, float win_rate) {
  if (rank >= 1 && rank <= 20) return "S";
  if (win_rate >= 53.5f) return "S";
  if (rank >= 21 && rank <= 60) return "A";
  if (win_rate >= 51.0f) return "A";
  if (win_rate >= 48.5f) return "B";
  if (win_rate >= 46.0f) return "C";
  return "D";
}

std::vector<HeroListSummary> AugmentDatabase::list_heroes_summary() const {
  std::vector<HeroListSummary> rows;
  for (const auto& [title, c] : champions) {
    // Entries without a positive id are left out of the list.
    if (c.id <= 0) continue;
    rows.push_back({c.id, title, display_name(title, c), c.win_rate, c.pick_rate, c.games, c.rank,
                    hero_tier_letter(c.rank, c.win_rate)});
  }
  sort_by_win_rate_desc(rows);
  return rows;
}

std::optional<HeroEncyclopediaDto> AugmentDatabase::get_hero_encyclopedia(int32_t id) const {
  // The map is keyed by title, so finding an id takes a walk; if two entries shared an id, the
  // first title in key order would be returned.
  for (const auto& [title, c] : champions) {
    if (c.id != id) continue;
    HeroEncyclopediaDto hero;
    hero.id = c.id;
    hero.title = title;
    hero.name = display_name(title, c);
    hero.win_rate = c.win_rate;
    hero.pick_rate = c.pick_rate;
    hero.games = c.games;
    hero.rank = c.rank;
    hero.total_heroes = champions.size();
    hero.tier = hero_tier_letter(c.rank, c.win_rate);
    hero.builds = builds_of(c);
    hero.destiny_items = c.destiny_items;
    hero.spell_combos = spell_combos_of(c);
    hero.augments = augment_rows_of(*this, c);
    hero.items = c.top_items;
    return hero;
  }
  return std::nullopt;
}

// These have to stay in the namespace of the record types, since nlohmann finds them through the
// argument's type.
void to_json(nlohmann::json& j, const HeroBuildCombo& combo) { j = base::json::to_value(combo); }
void to_json(nlohmann::json& j, const HeroItemStat& item) { j = base::json::to_value(item); }
void to_json(nlohmann::json& j, const HeroSpellCombo& combo) { j = base::json::to_value(combo); }
void to_json(nlohmann::json& j, const HeroListSummary& row) { j = base::json::to_value(row); }
void to_json(nlohmann::json& j, const HeroEncyclopediaAug& row) { j = base::json::to_value(row); }
void to_json(nlohmann::json& j, const HeroEncyclopediaDto& hero) { j = base::json::to_value(hero); }

nlohmann::json hero_list_json(const std::vector<HeroListSummary>& rows) { return base::json::to_value(rows); }

}  // namespace matcher
