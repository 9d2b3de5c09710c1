/*
 * Converts JSON into the matcher's records by two routes. The file-level records, champions and
 * augment statistics are read directly by the base reader through their field lists. The loosely
 * shaped list fields are first read into a json value, then converted element by element, with an
 * overload of take picked by each member's type. A nested record that does not fit is left out of
 * its list and does not fail the whole read. Output lists are replaced only after the reader has
 * read the value without failure.
 */
#include "matcher/readers.h"

#include <limits>
#include <optional>

#include "base/json_fields.h"

namespace matcher {
namespace {

using nlohmann::json;

// The unsigned test comes first because the library's is_number_integer is also true for unsigned
// values. Strings and floats are refused, even a float with a whole value such as 3031.0.
bool is_positive_i32(const json& v) {
  if (v.is_number_unsigned()) {
    // The comparison stays in 64 unsigned bits, so a huge value cannot wrap round to a small or
    // negative one.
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
  // The range is checked before narrowing: 2147483648 is refused and out keeps its old value. Zero
  // and negative numbers are accepted here, unlike in is_positive_i32.
  if (n < std::numeric_limits<int32_t>::min() || n > std::numeric_limits<int32_t>::max()) return false;
  out = static_cast<int32_t>(n);
  return true;
}

bool take_u64(const json& v, uint64_t& out) {
  if (v.is_number_unsigned()) {
    out = v.get<uint64_t>();
    return true;
  }
  // A non-negative number may also be held as signed, for example in a value built in code, so it
  // is accepted too; a negative one is refused.
  if (v.is_number_integer() && v.get<int64_t>() >= 0) {
    out = static_cast<uint64_t>(v.get<int64_t>());
    return true;
  }
  return false;
}

// Takes any kind of number. Integers beyond 24 bits may be rounded, so 16777217 becomes 16777216.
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

// Sets one member of a nested record from a value; false when the value has
// the wrong kind. Id and name lists take what fits and drop the rest.
bool take(const json& v, int32_t& out) { return take_i32(v, out); }
bool take(const json& v, uint64_t& out) { return take_u64(v, out); }
bool take(const json& v, float& out) { return take_f32(v, out); }
bool take(const json& v, std::string& out) { return take_string(v, out); }
bool take(const json& v, bool& out) { return take_bool(v, out); }
// Returns true whatever the value is: a wrong kind gives an empty list and does not reject the
// record that holds it.
bool take(const json& v, std::vector<int32_t>& out) {
  out = deserialize_i32_or_vec(v);
  return true;
}
bool take(const json& v, std::vector<std::string>& out) {
  out = deserialize_string_or_vec(v);
  return true;
}

// A nested record from a parsed value, by its field list: an object by key,
// or an array holding the first fields in list order.
template <class T>
base::Result<T> nested_from_value(const json& value, const char* expected) {
  // Value-initialised, so members whose key is absent keep their defaults.
  T record{};
  std::optional<std::string> bad_field;
  const auto invalid = [&] {
    return base::err(std::string("invalid type for field `") + *bad_field + "`, expected " + expected);
  };
  if (value.is_object()) {
    // The trailing parameter pack swallows field options, so a missing key is no error here even
    // if the list marks it as required. Keys outside the field list are ignored.
    visit_fields(record, [&](std::string_view key, auto& member, const auto&...) {
      // The visit cannot be broken off, so once a field has failed the remaining calls return at
      // once and the error names the first bad field.
      if (bad_field) return;
      auto it = value.find(std::string(key));
      if (it != value.end() && !take(*it, member)) bad_field = std::string(key);
    });
    if (bad_field) return invalid();
    return record;
  }
  if (value.is_array()) {
    std::size_t count = 0;
    // This first pass only counts the fields, so an array that is too long is refused before any
    // member is set.
    visit_fields(record, [&](std::string_view, auto&, const auto&...) { ++count; });
    if (value.size() > count) {
      return base::err("invalid length " + std::to_string(value.size()) + ", expected fewer elements in array");
    }
    std::size_t index = 0;
    visit_fields(record, [&](std::string_view key, auto& member, const auto&...) {
      // A shorter array fills the leading fields and leaves the others at their defaults.
      if (bad_field || index >= value.size()) return;
      if (!take(value[index++], member)) bad_field = std::string(key);
    });
    if (bad_field) return invalid();
    return record;
  }
  return base::err(std::string("invalid type, expected ") + expected);
}

// The general template has no body. one_or_many_from_value uses it to reach the converter for its
// type, so each new record type needs a specialisation here.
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

// Order and duplicates are kept: [3031, 0, "x", 3032] gives 3031 and 3032, and a lone 3031 gives a
// list of one. Anything else gives an empty list.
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
  // After a failed read, out is left as it was. A well-formed value of the wrong kind replaces it
  // with an empty list.
  if (!reader.failed()) out = deserialize_i32_or_vec(value);
}

std::vector<std::string> deserialize_string_or_vec(const json& value) {
  std::vector<std::string> out;
  if (value.is_array()) {
    for (const auto& element : value) {
      // get_ref looks at the stored string without copying it. It needs a string value, so
      // is_string must be tested first.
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
  return nested_from_value<HeroBuildCombo>(value, "struct HeroBuildCombo");
}

base::Result<HeroItemStat> hero_item_stat_from_value(const json& value) {
  return nested_from_value<HeroItemStat>(value, "struct HeroItemStat");
}

base::Result<HeroSpellCombo> hero_spell_combo_from_value(const json& value) {
  return nested_from_value<HeroSpellCombo>(value, "struct HeroSpellCombo");
}

template <class T>
std::vector<T> one_or_many_from_value(const json& value) {
  std::vector<T> out;
  // This local take hides the overloads above. It drops a record that fails to convert and
  // discards the error text.
  const auto take = [&](const json& element) {
    auto record = nested_record<T>(element);
    if (record) out.push_back(std::move(record.value()));
  };
  if (value.is_object()) {
    // A lone empty object means no record, but an empty object inside an array becomes a record of
    // defaults. An outer array is read as a list, so a record in array form must itself sit inside
    // an array.
    if (!value.empty()) take(value);
  } else if (value.is_array()) {
    for (const auto& element : value) take(element);
  }
  return out;
}

// The template's body is in this source file, so each record type used elsewhere must be
// instantiated here or linking fails.
template std::vector<HeroBuildCombo> one_or_many_from_value<HeroBuildCombo>(const json&);
template std::vector<HeroItemStat> one_or_many_from_value<HeroItemStat>(const json&);
template std::vector<HeroSpellCombo> one_or_many_from_value<HeroSpellCombo>(const json&);

void read_json(base::json::Reader& reader, AugmentMeta& out) { base::json::read_fields(reader, "AugmentMeta", out); }
void read_json(base::json::Reader& reader, AugmentStat& out) { base::json::read_fields(reader, "AugmentStat", out); }
void read_json(base::json::Reader& reader, ChampionStats& out) { base::json::read_fields(reader, "ChampionStats", out); }
void read_json(base::json::Reader& reader, AugmentsFile& out) { base::json::read_fields(reader, "AugmentsFile", out); }
void read_json(base::json::Reader& reader, StatsFile& out) { base::json::read_fields(reader, "StatsFile", out); }

}  // namespace matcher
