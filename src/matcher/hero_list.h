#pragma once
// The panel's hero list and hero detail, and their JSON document forms: keys
// in ascending byte order, f32 widened to double, non-finite values as null.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "matcher/database.h"

namespace matcher {

struct HeroListSummary {
  int32_t id = 0;
  std::string title;
  std::string name;  // alias_en, or the title when that is empty
  float win_rate = 0.0f;
  float pick_rate = 0.0f;
  uint64_t games = 0;
  uint32_t rank = 0;  // 0 = no rank
  std::string tier;

  bool operator==(const HeroListSummary&) const = default;
};

template <base::FieldsOf<HeroListSummary> Self, class Field>
void visit_fields(Self& r, Field&& field) {
  field("id", r.id);
  field("title", r.title);
  field("name", r.name);
  field("win_rate", r.win_rate);
  field("pick_rate", r.pick_rate);
  field("games", r.games);
  field("rank", r.rank);
  field("tier", r.tier);
}

struct HeroEncyclopediaAug {
  std::string name;
  std::string tier;
  std::string desc;
  float win_rate = 0.0f;  // the row's, or the hero's when the row has none above 0
  float delta = 0.0f;
  uint64_t games = 0;
  bool low_sample = false;
  std::string grade;
  uint32_t score = 0;

  bool operator==(const HeroEncyclopediaAug&) const = default;
};

template <base::FieldsOf<HeroEncyclopediaAug> Self, class Field>
void visit_fields(Self& r, Field&& field) {
  field("name", r.name);
  field("tier", r.tier);
  field("desc", r.desc);
  field("win_rate", r.win_rate);
  field("delta", r.delta);
  field("games", r.games);
  field("low_sample", r.low_sample);
  field("grade", r.grade);
  field("score", r.score);
}

struct HeroEncyclopediaDto {
  int32_t id = 0;
  std::string title;
  std::string name;
  float win_rate = 0.0f;
  float pick_rate = 0.0f;
  uint64_t games = 0;
  uint32_t rank = 0;
  uint64_t total_heroes = 0;
  std::string tier;
  std::vector<HeroBuildCombo> builds;
  std::vector<HeroItemStat> destiny_items;
  std::vector<HeroSpellCombo> spell_combos;
  std::vector<HeroEncyclopediaAug> augments;  // highest win rate first
  std::vector<HeroItemStat> items;

  bool operator==(const HeroEncyclopediaDto&) const = default;
};

template <base::FieldsOf<HeroEncyclopediaDto> Self, class Field>
void visit_fields(Self& h, Field&& field) {
  field("id", h.id);
  field("title", h.title);
  field("name", h.name);
  field("win_rate", h.win_rate);
  field("pick_rate", h.pick_rate);
  field("games", h.games);
  field("rank", h.rank);
  field("total_heroes", h.total_heroes);
  field("tier", h.tier);
  field("builds", h.builds);
  field("destiny_items", h.destiny_items);
  field("spell_combos", h.spell_combos);
  field("augments", h.augments);
  field("items", h.items);
}

// "S", "A", "B", "C" or "D" from the rank (0 = none) and the win rate.
std::string hero_tier_letter(uint32_t rank, float win_rate);

// nlohmann ADL writers, so nlohmann::json(record) and nlohmann::json(list) work.
void to_json(nlohmann::json& j, const HeroBuildCombo& combo);
void to_json(nlohmann::json& j, const HeroItemStat& item);
void to_json(nlohmann::json& j, const HeroSpellCombo& combo);
void to_json(nlohmann::json& j, const HeroListSummary& row);
void to_json(nlohmann::json& j, const HeroEncyclopediaAug& row);
void to_json(nlohmann::json& j, const HeroEncyclopediaDto& hero);

// The hero list as an array of row objects, in list order.
nlohmann::json hero_list_json(const std::vector<HeroListSummary>& rows);

}  // namespace matcher
