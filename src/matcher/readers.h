#pragma once
// Readers of augments.json and stats.json. Records are read strictly; the
// list-valued statistics fields go through the tolerant readers, which take
// from a well-formed value whatever fits and drop the rest.

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_strict.h"
#include "base/result.h"
#include "matcher/database.h"

namespace matcher {

struct AugmentsFile {
  TextMap<AugmentMeta> augments;
};

struct StatsFile {
  std::string patch;
  std::string band;
  TextMap<ChampionStats> champions;
  TextMap<AugmentStat> global_fallback;
};

// Positive integers in the i32 range, from an array or a single number.
std::vector<int32_t> deserialize_i32_or_vec(const nlohmann::json& value);
void deserialize_i32_or_vec(base::json::Reader& reader, std::vector<int32_t>& out);

// Non-empty strings, from an array or a single string.
std::vector<std::string> deserialize_string_or_vec(const nlohmann::json& value);
void deserialize_string_or_vec(base::json::Reader& reader, std::vector<std::string>& out);

// Nested records from a parsed value; the error says why the value does not fit.
base::Result<HeroBuildCombo> hero_build_combo_from_value(const nlohmann::json& value);
base::Result<HeroItemStat> hero_item_stat_from_value(const nlohmann::json& value);
base::Result<HeroSpellCombo> hero_spell_combo_from_value(const nlohmann::json& value);

// One record from an object, or each readable record from an array.
template <class T>
std::vector<T> one_or_many_from_value(const nlohmann::json& value);
template <class T>
void deserialize_one_or_many(base::json::Reader& reader, std::vector<T>& out) {
  nlohmann::json value;
  reader.read(value);
  if (!reader.failed()) out = one_or_many_from_value<T>(value);
}

// Strict-reader options for the tolerant fields of the lists below.
inline void read_ids(base::json::Reader& reader, std::vector<int32_t>& out) { deserialize_i32_or_vec(reader, out); }
inline void read_names(base::json::Reader& reader, std::vector<std::string>& out) {
  deserialize_string_or_vec(reader, out);
}
template <class T>
void read_many(base::json::Reader& reader, std::vector<T>& out) {
  deserialize_one_or_many(reader, out);
}

template <base::FieldsOf<AugmentMeta> Self, class Field>
void visit_fields(Self& a, Field&& field) {
  field("name", a.name, base::required);
  field("tier", a.tier, base::required);
  field("aliases", a.aliases);
  field("desc", a.desc);
}

template <base::FieldsOf<AugmentStat> Self, class Field>
void visit_fields(Self& a, Field&& field) {
  field("pick_rate", a.pick_rate, base::required);
  field("win_rate", a.win_rate);
  field("delta", a.delta);
  field("games", a.games);
  field("low_sample", a.low_sample);
  field("score", a.score, base::required);
  field("grade", a.grade, base::required);
  field("note", a.note);
  field("synergy_item", a.synergy_item);
  field("synergy_item_ids", a.synergy_item_ids, base::read_with(read_ids));
}

template <base::FieldsOf<ChampionStats> Self, class Field>
void visit_fields(Self& c, Field&& field) {
  field("id", c.id);
  field("alias_en", c.alias_en);
  field("win_rate", c.win_rate);
  field("pick_rate", c.pick_rate);
  field("games", c.games);
  field("rank", c.rank);
  field("roles", c.roles, base::read_with(read_names));
  field("core_build", c.core_build, base::read_with(read_names));
  field("core_build_ids", c.core_build_ids, base::read_with(read_ids));
  field("core_build_wr", c.core_build_wr);
  field("alt_build", c.alt_build, base::read_with(read_names));
  field("alt_build_ids", c.alt_build_ids, base::read_with(read_ids));
  field("alt_build_wr", c.alt_build_wr);
  field("builds", c.builds, base::read_with(read_many<HeroBuildCombo>));
  field("destiny_items", c.destiny_items, base::read_with(read_many<HeroItemStat>));
  field("spell_combos", c.spell_combos, base::read_with(read_many<HeroSpellCombo>));
  field("top_items", c.top_items, base::read_with(read_many<HeroItemStat>));
  field("late_items", c.late_items, base::read_with(read_names));
  field("late_item_ids", c.late_item_ids, base::read_with(read_ids));
  field("spells", c.spells);
  field("spell_ids", c.spell_ids, base::read_with(read_ids));
  field("augments", c.augments);
}

template <base::FieldsOf<AugmentsFile> Self, class Field>
void visit_fields(Self& f, Field&& field) {
  field("augments", f.augments, base::required);
}

template <base::FieldsOf<StatsFile> Self, class Field>
void visit_fields(Self& f, Field&& field) {
  field("patch", f.patch);
  field("band", f.band);
  field("champions", f.champions);
  field("global_fallback", f.global_fallback);
}

void read_json(base::json::Reader& reader, AugmentMeta& out);
void read_json(base::json::Reader& reader, AugmentStat& out);
void read_json(base::json::Reader& reader, ChampionStats& out);
void read_json(base::json::Reader& reader, AugmentsFile& out);
void read_json(base::json::Reader& reader, StatsFile& out);

}  // namespace matcher
