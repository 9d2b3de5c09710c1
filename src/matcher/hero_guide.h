#pragma once
// The in-game hero guide: builds, spells, enemy tip, best augments per tier
// and item advice for the picked augments of the champion in play. Shared by
// the worker, the overlay (which paints a copy) and the web panel's "/api/hud".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fields.h"
#include "base/json_writer.h"

namespace matcher {

class AugmentDatabase;

// Item advice for one picked augment. item_names has one entry per item_ids entry.
struct AugmentBuildRec {
  std::string augment_name;
  std::string reason;
  std::vector<int32_t> item_ids;
  std::vector<std::string> item_names;

  bool operator==(const AugmentBuildRec&) const = default;
};

template <base::FieldsOf<AugmentBuildRec> Self, class Field>
void visit_fields(Self& r, Field&& field) {
  field("augment_name", r.augment_name);
  field("reason", r.reason);
  field("item_ids", r.item_ids);
  field("item_names", r.item_names);
}

struct HeroBuildInfo {
  int32_t hero_id = 0;
  std::string champion_name;
  float win_rate = 0.0f;
  uint32_t rank = 0;
  std::vector<std::string> core_build;
  std::vector<int32_t> core_build_ids;
  float core_build_wr = 0.0f;
  std::vector<std::string> alt_build;
  std::vector<int32_t> alt_build_ids;
  float alt_build_wr = 0.0f;
  std::vector<std::string> late_items;
  std::vector<int32_t> late_item_ids;
  std::vector<std::string> top_prismatic;  // at most kTopAugmentsPerTier names, best first
  std::vector<std::string> top_gold;
  std::vector<std::string> top_silver;
  std::string spells;
  std::vector<int32_t> spell_ids;
  std::string enemy_tip;  // empty when no enemy names were given
  std::vector<std::string> picked_augments;
  std::vector<AugmentBuildRec> augment_builds;  // in the order of picked_augments; may be shorter

  bool operator==(const HeroBuildInfo&) const = default;
};

template <base::FieldsOf<HeroBuildInfo> Self, class Field>
void visit_fields(Self& g, Field&& field) {
  field("hero_id", g.hero_id);
  field("champion_name", g.champion_name);
  field("win_rate", g.win_rate);
  field("rank", g.rank);
  field("core_build", g.core_build);
  field("core_build_ids", g.core_build_ids);
  field("core_build_wr", g.core_build_wr);
  field("alt_build", g.alt_build);
  field("alt_build_ids", g.alt_build_ids);
  field("alt_build_wr", g.alt_build_wr);
  field("late_items", g.late_items);
  field("late_item_ids", g.late_item_ids);
  field("top_prismatic", g.top_prismatic);
  field("top_gold", g.top_gold);
  field("top_silver", g.top_silver);
  field("spells", g.spells);
  field("spell_ids", g.spell_ids);
  field("enemy_tip", g.enemy_tip);
  field("picked_augments", g.picked_augments);
  field("augment_builds", g.augment_builds);
}

inline constexpr size_t kTopAugmentsPerTier = 6;

// The guide itself comes from AugmentDatabase::lookup_hero_build (database.h).

// The one-line tip on the enemy team's make-up; empty for no enemies.
std::string enemy_composition_tip(const AugmentDatabase& db, const std::vector<std::string>& enemies);

// Compact JSON, keys in declaration order, f32 in shortest form, non-finite as null.
void write_json(base::JsonWriter& w, const AugmentBuildRec& rec);
void write_json(base::JsonWriter& w, const std::vector<AugmentBuildRec>& recs);
void write_json(base::JsonWriter& w, const HeroBuildInfo& guide);
std::string to_compact_json(const AugmentBuildRec& rec);
std::string to_compact_json(const std::vector<AugmentBuildRec>& recs);
std::string to_compact_json(const HeroBuildInfo& guide);

}  // namespace matcher
