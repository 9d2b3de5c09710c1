#include "matcher/readers.h"

#include <limits>

namespace matcher {
namespace {

using nlohmann::json;

bool is_positive_i32(const json& v) {
  if (v.is_number_unsigned()) {
    return v.get<uint64_t>() >= 1 && v.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max());
  }
  if (v.is_number_integer()) {
    return v.get<int64_t>() >= 1 && v.get<int64_t>() <= std::numeric_limits<int32_t>::max();
  }
  return false;
}

// Field setters for a nested record read from a parsed value. Each returns
// false when the value has the wrong kind.
bool take_i32(const json& v, int32_t& out) {
  if (v.is_number_unsigned()) {
    if (v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) return false;
    out = static_cast<int32_t>(v.get<uint64_t>());
    return true;
  }
  if (!v.is_number_integer()) return false;
  int64_t n = v.get<int64_t>();
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(n);
  return true;
}

bool take_u64(const json& v, uint64_t& out) {
  if (v.is_number_unsigned()) {
    out = v.get<uint64_t>();
    return true;
  }
  if (v.is_number_integer() && v.get<int64_t>() >= 0) {
    out = static_cast<uint64_t>(v.get<int64_t>());
    return true;
  }
  return false;
}

bool take_f32(const json& v, float& out) {
  if (v.is_number_unsigned()) {
    out = static_cast<float>(v.get<uint64_t>());
  } else if (v.is_number_integer()) {
    out = static_cast<float>(v.get<int64_t>());
  } else if (v.is_number_float()) {
    out = static_cast<float>(v.get<double>());
  } else {
    return false;
  }
  return true;
}

bool take_string(const json& v, std::string& out) {
  if (!v.is_string()) return false;
  out = v.get<std::string>();
  return true;
}

bool take_bool(const json& v, bool& out) {
  if (!v.is_boolean()) return false;
  out = v.get<bool>();
  return true;
}

bool take_ids(const json& v, std::vector<int32_t>& out) {
  out = deserialize_i32_or_vec(v);
  return true;
}

bool take_names(const json& v, std::vector<std::string>& out) {
  out = deserialize_string_or_vec(v);
  return true;
}

// A field of a nested record: its key and how to set it from a value.
template <class T>
struct NestedField {
  const char* key;
  bool (*set)(const json&, T&);
};

template <class T, std::size_t N>
base::Result<T> nested_from_value(const json& value, const NestedField<T> (&fields)[N], const char* expected) {
  T record{};
  if (value.is_object()) {
    for (const auto& field : fields) {
      auto it = value.find(field.key);
      if (it != value.end() && !field.set(*it, record)) {
        return base::err(std::string("invalid type for field `") + field.key + "`, expected " + expected);
      }
    }
    return record;
  }
  if (value.is_array()) {
    if (value.size() > N) {
      return base::err("invalid length " + std::to_string(value.size()) + ", expected fewer elements in array");
    }
    for (std::size_t i = 0; i < value.size(); ++i) {
      if (!fields[i].set(value[i], record)) {
        return base::err(std::string("invalid type for field `") + fields[i].key + "`, expected " + expected);
      }
    }
    return record;
  }
  return base::err(std::string("invalid type, expected ") + expected);
}

const NestedField<HeroBuildCombo> kBuildComboFields[] = {
    {"ids", [](const json& v, HeroBuildCombo& r) { return take_ids(v, r.ids); }},
    {"names", [](const json& v, HeroBuildCombo& r) { return take_names(v, r.names); }},
    {"win_rate", [](const json& v, HeroBuildCombo& r) { return take_f32(v, r.win_rate); }},
    {"pick_rate", [](const json& v, HeroBuildCombo& r) { return take_f32(v, r.pick_rate); }},
    {"games", [](const json& v, HeroBuildCombo& r) { return take_u64(v, r.games); }},
};

const NestedField<HeroItemStat> kItemStatFields[] = {
    {"id", [](const json& v, HeroItemStat& r) { return take_i32(v, r.id); }},
    {"name", [](const json& v, HeroItemStat& r) { return take_string(v, r.name); }},
    {"win_rate", [](const json& v, HeroItemStat& r) { return take_f32(v, r.win_rate); }},
    {"delta", [](const json& v, HeroItemStat& r) { return take_f32(v, r.delta); }},
    {"games", [](const json& v, HeroItemStat& r) { return take_u64(v, r.games); }},
    {"low_sample", [](const json& v, HeroItemStat& r) { return take_bool(v, r.low_sample); }},
};

const NestedField<HeroSpellCombo> kSpellComboFields[] = {
    {"ids", [](const json& v, HeroSpellCombo& r) { return take_ids(v, r.ids); }},
    {"names", [](const json& v, HeroSpellCombo& r) { return take_string(v, r.names); }},
    {"win_rate", [](const json& v, HeroSpellCombo& r) { return take_f32(v, r.win_rate); }},
    {"pick_rate", [](const json& v, HeroSpellCombo& r) { return take_f32(v, r.pick_rate); }},
    {"games", [](const json& v, HeroSpellCombo& r) { return take_u64(v, r.games); }},
};

template <class T>
base::Result<T> nested_record(const json& value);
template <>
base::Result<HeroBuildCombo> nested_record(const json& value) {
  return hero_build_combo_from_value(value);
}
template <>
base::Result<HeroItemStat> nested_record(const json& value) {
  return hero_item_stat_from_value(value);
}
template <>
base::Result<HeroSpellCombo> nested_record(const json& value) {
  return hero_spell_combo_from_value(value);
}

}  // namespace

std::vector<int32_t> deserialize_i32_or_vec(const json& value) {
  std::vector<int32_t> out;
  if (value.is_array()) {
    for (const auto& element : value) {
      if (is_positive_i32(element)) out.push_back(static_cast<int32_t>(element.get<int64_t>()));
    }
  } else if (is_positive_i32(value)) {
    out.push_back(static_cast<int32_t>(value.get<int64_t>()));
  }
  return out;
}

void deserialize_i32_or_vec(base::json::Reader& reader, std::vector<int32_t>& out) {
  json value;
  reader.read(value);
  if (!reader.failed()) out = deserialize_i32_or_vec(value);
}

std::vector<std::string> deserialize_string_or_vec(const json& value) {
  std::vector<std::string> out;
  if (value.is_array()) {
    for (const auto& element : value) {
      if (element.is_string() && !element.get_ref<const std::string&>().empty()) {
        out.push_back(element.get<std::string>());
      }
    }
  } else if (value.is_string() && !value.get_ref<const std::string&>().empty()) {
    out.push_back(value.get<std::string>());
  }
  return out;
}

void deserialize_string_or_vec(base::json::Reader& reader, std::vector<std::string>& out) {
  json value;
  reader.read(value);
  if (!reader.failed()) out = deserialize_string_or_vec(value);
}

base::Result<HeroBuildCombo> hero_build_combo_from_value(const json& value) {
  return nested_from_value(value, kBuildComboFields, "struct HeroBuildCombo");
}

base::Result<HeroItemStat> hero_item_stat_from_value(const json& value) {
  return nested_from_value(value, kItemStatFields, "struct HeroItemStat");
}

base::Result<HeroSpellCombo> hero_spell_combo_from_value(const json& value) {
  return nested_from_value(value, kSpellComboFields, "struct HeroSpellCombo");
}

template <class T>
std::vector<T> one_or_many_from_value(const json& value) {
  std::vector<T> out;
  const auto take = [&](const json& element) {
    auto record = nested_record<T>(element);
    if (record) out.push_back(std::move(record.value()));
  };
  if (value.is_object()) {
    if (!value.empty()) take(value);
  } else if (value.is_array()) {
    for (const auto& element : value) take(element);
  }
  return out;
}

template std::vector<HeroBuildCombo> one_or_many_from_value<HeroBuildCombo>(const json&);
template std::vector<HeroItemStat> one_or_many_from_value<HeroItemStat>(const json&);
template std::vector<HeroSpellCombo> one_or_many_from_value<HeroSpellCombo>(const json&);

void read_json(base::json::Reader& reader, AugmentMeta& out) {
  reader.record("AugmentMeta", [&](base::json::Record& f) {
    f.required("name", out.name);
    f.required("tier", out.tier);
    f.optional("aliases", out.aliases);
    f.optional("desc", out.desc);
  });
}

void read_json(base::json::Reader& reader, AugmentStat& out) {
  reader.record("AugmentStat", [&](base::json::Record& f) {
    f.required("pick_rate", out.pick_rate);
    f.optional("win_rate", out.win_rate);
    f.optional("delta", out.delta);
    f.optional("games", out.games);
    f.optional("low_sample", out.low_sample);
    f.required("score", out.score);
    f.required("grade", out.grade);
    f.optional("note", out.note);
    f.optional("synergy_item", out.synergy_item);
    f.optional_with("synergy_item_ids", out.synergy_item_ids,
                    [](base::json::Reader& r, std::vector<int32_t>& v) { deserialize_i32_or_vec(r, v); });
  });
}

namespace {
void read_ids(base::json::Reader& r, std::vector<int32_t>& v) { deserialize_i32_or_vec(r, v); }
void read_names(base::json::Reader& r, std::vector<std::string>& v) { deserialize_string_or_vec(r, v); }
template <class T>
void read_many(base::json::Reader& r, std::vector<T>& v) {
  deserialize_one_or_many(r, v);
}
}  // namespace

void read_json(base::json::Reader& reader, ChampionStats& out) {
  reader.record("ChampionStats", [&](base::json::Record& f) {
    f.optional("id", out.id);
    f.optional("alias_en", out.alias_en);
    f.optional("win_rate", out.win_rate);
    f.optional("pick_rate", out.pick_rate);
    f.optional("games", out.games);
    f.optional("rank", out.rank);
    f.optional_with("roles", out.roles, read_names);
    f.optional_with("core_build", out.core_build, read_names);
    f.optional_with("core_build_ids", out.core_build_ids, read_ids);
    f.optional("core_build_wr", out.core_build_wr);
    f.optional_with("alt_build", out.alt_build, read_names);
    f.optional_with("alt_build_ids", out.alt_build_ids, read_ids);
    f.optional("alt_build_wr", out.alt_build_wr);
    f.optional_with("builds", out.builds, read_many<HeroBuildCombo>);
    f.optional_with("destiny_items", out.destiny_items, read_many<HeroItemStat>);
    f.optional_with("spell_combos", out.spell_combos, read_many<HeroSpellCombo>);
    f.optional_with("top_items", out.top_items, read_many<HeroItemStat>);
    f.optional_with("late_items", out.late_items, read_names);
    f.optional_with("late_item_ids", out.late_item_ids, read_ids);
    f.optional("spells", out.spells);
    f.optional_with("spell_ids", out.spell_ids, read_ids);
    f.optional("augments", out.augments);
  });
}

void read_json(base::json::Reader& reader, AugmentsFile& out) {
  reader.record("AugmentsFile", [&](base::json::Record& f) { f.required("augments", out.augments); });
}

void read_json(base::json::Reader& reader, StatsFile& out) {
  reader.record("StatsFile", [&](base::json::Record& f) {
    f.optional("patch", out.patch);
    f.optional("band", out.band);
    f.optional("champions", out.champions);
    f.optional("global_fallback", out.global_fallback);
  });
}

}  // namespace matcher
