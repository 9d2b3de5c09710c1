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

void read_json(base::json::Reader& reader, AugmentMeta& out);
void read_json(base::json::Reader& reader, AugmentStat& out);
void read_json(base::json::Reader& reader, ChampionStats& out);
void read_json(base::json::Reader& reader, AugmentsFile& out);
void read_json(base::json::Reader& reader, StatsFile& out);

}  // namespace matcher
