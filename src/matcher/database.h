#pragma once
// The augment and champion statistics database read from augments.json and
// stats.json. Built only by load() and never changed afterwards, so any number
// of threads read one through a shared handle without locking.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fields.h"
#include "base/result.h"
#include "matcher/recommendation.h"

namespace matcher {

// Maps keep their keys sorted so that walks (and therefore ties) come out the
// same on every run.
template <class V>
using TextMap = std::map<std::string, V, std::less<>>;

// The field lists of the records read from the two files are in readers.h,
// beside the tolerant readers some of their fields use.
struct AugmentMeta {
  std::string name;
  std::string tier;
  std::vector<std::string> aliases;
  std::string desc;

  bool operator==(const AugmentMeta&) const = default;
};

struct AugmentStat {
  float pick_rate = 0.0f;
  float win_rate = 0.0f;
  float delta = 0.0f;
  uint64_t games = 0;
  bool low_sample = false;
  uint32_t score = 0;
  std::string grade;
  std::string note;
  std::string synergy_item;
  std::vector<int32_t> synergy_item_ids;

  bool operator==(const AugmentStat&) const = default;
};

struct HeroBuildCombo {
  std::vector<int32_t> ids;
  std::vector<std::string> names;
  float win_rate = 0.0f;
  float pick_rate = 0.0f;
  uint64_t games = 0;

  bool operator==(const HeroBuildCombo&) const = default;
};

template <base::FieldsOf<HeroBuildCombo> Self, class Field>
void visit_fields(Self& c, Field&& field) {
  field("ids", c.ids);
  field("names", c.names);
  field("win_rate", c.win_rate);
  field("pick_rate", c.pick_rate);
  field("games", c.games);
}

struct HeroItemStat {
  int32_t id = 0;
  std::string name;
  float win_rate = 0.0f;
  float delta = 0.0f;
  uint64_t games = 0;
  bool low_sample = false;

  bool operator==(const HeroItemStat&) const = default;
};

template <base::FieldsOf<HeroItemStat> Self, class Field>
void visit_fields(Self& i, Field&& field) {
  field("id", i.id);
  field("name", i.name);
  field("win_rate", i.win_rate);
  field("delta", i.delta);
  field("games", i.games);
  field("low_sample", i.low_sample);
}

struct HeroSpellCombo {
  std::vector<int32_t> ids;
  std::string names;
  float win_rate = 0.0f;
  float pick_rate = 0.0f;
  uint64_t games = 0;

  bool operator==(const HeroSpellCombo&) const = default;
};

template <base::FieldsOf<HeroSpellCombo> Self, class Field>
void visit_fields(Self& c, Field&& field) {
  field("ids", c.ids);
  field("names", c.names);
  field("win_rate", c.win_rate);
  field("pick_rate", c.pick_rate);
  field("games", c.games);
}

struct ChampionStats {
  int32_t id = 0;
  std::string alias_en;
  float win_rate = 0.0f;
  float pick_rate = 0.0f;
  uint64_t games = 0;
  uint32_t rank = 0;
  std::vector<std::string> roles;
  std::vector<std::string> core_build;
  std::vector<int32_t> core_build_ids;
  float core_build_wr = 0.0f;
  std::vector<std::string> alt_build;
  std::vector<int32_t> alt_build_ids;
  float alt_build_wr = 0.0f;
  std::vector<HeroBuildCombo> builds;
  std::vector<HeroItemStat> destiny_items;
  std::vector<HeroSpellCombo> spell_combos;
  std::vector<HeroItemStat> top_items;
  std::vector<std::string> late_items;
  std::vector<int32_t> late_item_ids;
  std::string spells;
  std::vector<int32_t> spell_ids;
  TextMap<AugmentStat> augments;  // key: augment id text or name

  bool operator==(const ChampionStats&) const = default;
};

// Defined with the hero list, the hero guide and the build rules.
struct HeroListSummary;
struct HeroEncyclopediaDto;
struct HeroBuildInfo;
struct AugmentBuildRec;

struct AugmentInfo {
  std::string name;
  std::string tier;
  std::string desc;

  bool operator==(const AugmentInfo&) const = default;
};

class AugmentDatabase {
 public:
  std::string patch;
  std::string band;                   // "normal" when the file names none
  TextMap<AugmentMeta> augments;      // key: augment id as decimal text
  TextMap<ChampionStats> champions;   // key: champion title
  TextMap<AugmentStat> global_fallback;  // key: augment id text or name

  // Reads both files; the error is the user-facing text of the failed step.
  static base::Result<AugmentDatabase> load(std::string augments_path, std::string stats_path);

  // Title and description matching.
  std::optional<MatchedAugment> match_ocr_text(std::string_view text, float threshold) const;
  std::optional<MatchedAugment> match_desc_text(std::string_view text) const;

  // Look-ups.
  Recommendation lookup(std::string_view hero, const MatchedAugment& matched,
                        const std::vector<std::string>& archetypes) const;
  std::optional<std::string> classify_archetype(std::string_view name) const;
  const ChampionStats* find_champion(std::string_view name) const;
  std::optional<HeroRankItem> lookup_hero_by_id(int32_t id, bool is_current) const;
  std::optional<AugmentInfo> lookup_augment_by_id(int32_t id) const;
  std::optional<std::string> lookup_augment_desc_by_name(std::string_view name) const;
  std::vector<std::string> all_augment_names() const;

  // Hero list and encyclopedia (hero_list.cpp).
  std::vector<HeroListSummary> list_heroes_summary() const;
  std::optional<HeroEncyclopediaDto> get_hero_encyclopedia(int32_t id) const;
  // Hero build guide (hero_guide.cpp) and its augment builds (build_rules.cpp).
  std::optional<HeroBuildInfo> lookup_hero_build(std::string_view hero,
                                                 const std::vector<std::string>& enemies,
                                                 const std::vector<std::string>& picked) const;
  std::vector<AugmentBuildRec> build_augment_synergies(const ChampionStats& hero,
                                                       const std::vector<std::string>& picked) const;
};

using DatabaseHandle = std::shared_ptr<const AugmentDatabase>;

}  // namespace matcher
