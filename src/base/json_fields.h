#pragma once
// The walkers of a record's field list (base/fields.h): the strict reader,
// the byte-stream writer and the nlohmann value form.
//
// Member types handled: bool, the integer kinds, float, double, std::string,
// std::optional<T> (absent = null), std::vector<T> (array), any record with a
// field list (object), and for anything else the record's own overload:
// `read_json(Reader&, T&)`, `write_json(JsonWriter&, const T&)` or
// `to_json(nlohmann::json&, const T&)`, found by argument-dependent lookup.
//
// f32 in the byte-stream form is written in its shortest round-trip text; in
// the value form it is widened to double. A non-finite number has no JSON
// form and is null in both.

#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/fields.h"
#include "base/json_strict.h"
#include "base/json_writer.h"

namespace base::json {

namespace detail {

template <class Option>
struct is_read_with : std::false_type {};
template <class Fn>
struct is_read_with<ReadWith<Fn>> : std::true_type {};

struct NoReader {};
constexpr NoReader reader_option() { return {}; }
template <class First, class... Rest>
constexpr auto reader_option(const First& first, const Rest&... rest) {
  if constexpr (is_read_with<First>::value)
    return first.read;
  else
    return reader_option(rest...);
}

template <class... Options>
constexpr bool is_required_field = (std::is_same_v<Options, Required> || ...);

}  // namespace detail

// ---- strict reading -------------------------------------------------------

// Reads `record` by its field list; `name` is the record's name in errors
// ("invalid type: string \"x\", expected struct CardRegion"). The record is
// first reset to its declared defaults, which absent optional keys keep.
template <HasFields R>
void read_fields(Reader& reader, std::string_view name, R& record, RecordForm form = RecordForm::ObjectOrArray) {
  if (reader.failed()) return;
  record = R{};
  reader.record(
      name,
      [&record](Record& f) {
        visit_fields(record, [&f](std::string_view key, auto& member, const auto&... options) {
          using T = std::remove_reference_t<decltype(member)>;
          constexpr bool required = detail::is_required_field<std::decay_t<decltype(options)>...>;
          auto read = detail::reader_option(options...);
          if constexpr (std::is_same_v<decltype(read), detail::NoReader>) {
            if constexpr (required)
              f.required(key, member);
            else
              f.optional(key, member, T(member));
          } else {
            if constexpr (required)
              f.required_with(key, member, read);
            else
              f.optional_with(key, member, read, T(member));
          }
        });
      },
      form);
}

// ---- byte-stream form -----------------------------------------------------

template <class T>
void write_value(JsonWriter& out, const T& value);

// The record as one object, keys in list order.
template <HasFields R>
void write_fields(JsonWriter& out, const R& record) {
  out.begin_object();
  visit_fields(record, [&out](std::string_view key, const auto& member, const auto&...) {
    out.key(key);
    write_value(out, member);
  });
  out.end_object();
}

template <class T>
void write_value(JsonWriter& out, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    out.boolean(value);
  } else if constexpr (std::is_same_v<T, float>) {
    out.f32(value);
  } else if constexpr (std::is_same_v<T, double>) {
    out.f64(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    out.integer(value);
  } else if constexpr (std::is_integral_v<T>) {
    out.unsigned_integer(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    out.string(value);
  } else if constexpr (detail::is_optional<T>::value) {
    if (value)
      write_value(out, *value);
    else
      out.null();
  } else if constexpr (detail::is_vector<T>::value) {
    out.begin_array();
    for (const auto& element : value) write_value(out, element);
    out.end_array();
  } else if constexpr (HasFields<T>) {
    write_fields(out, value);
  } else {
    write_json(out, value);  // the type's own writer, found by argument-dependent lookup
  }
}

// The value in compact byte-stream text.
template <class T>
std::string to_compact_text(const T& value) {
  JsonWriter out;
  write_value(out, value);
  return out.take();
}

// ---- value form -----------------------------------------------------------

template <class T>
nlohmann::json to_value(const T& value);

// The record as one object (nlohmann::json keeps its keys sorted).
template <HasFields R>
nlohmann::json fields_value(const R& record) {
  nlohmann::json out = nlohmann::json::object();
  visit_fields(record, [&out](std::string_view key, const auto& member, const auto&...) {
    out[std::string(key)] = to_value(member);
  });
  return out;
}

template <class T>
nlohmann::json to_value(const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    return value;
  } else if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return nullptr;
    return static_cast<double>(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return static_cast<int64_t>(value);
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<uint64_t>(value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return value;
  } else if constexpr (detail::is_optional<T>::value) {
    if (!value) return nullptr;
    return to_value(*value);
  } else if constexpr (detail::is_vector<T>::value) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& element : value) list.push_back(to_value(element));
    return list;
  } else if constexpr (HasFields<T>) {
    return fields_value(value);
  } else {
    return nlohmann::json(value);  // the type's own to_json, found by argument-dependent lookup
  }
}

// ---- checks ---------------------------------------------------------------

// Whether the value holds a float or double without a JSON number form.
template <class T>
bool holds_non_finite(const T& value) {
  if constexpr (std::is_floating_point_v<T>) {
    return !std::isfinite(value);
  } else if constexpr (detail::is_optional<T>::value) {
    return value && holds_non_finite(*value);
  } else if constexpr (detail::is_vector<T>::value) {
    for (const auto& element : value)
      if (holds_non_finite(element)) return true;
    return false;
  } else if constexpr (HasFields<T>) {
    bool found = false;
    visit_fields(value, [&found](std::string_view, const auto& member, const auto&...) {
      found = found || holds_non_finite(member);
    });
    return found;
  } else {
    return false;
  }
}

// The key of the first field holding a non-finite number: plain number
// fields first, then nested values, each in list order.
template <HasFields R>
std::optional<std::string> first_non_finite_field(const R& record) {
  std::optional<std::string> found;
  visit_fields(record, [&found](std::string_view key, const auto& member, const auto&...) {
    using T = std::decay_t<decltype(member)>;
    if constexpr (std::is_floating_point_v<T>)
      if (!found && holds_non_finite(member)) found = std::string(key);
  });
  if (found) return found;
  visit_fields(record, [&found](std::string_view key, const auto& member, const auto&...) {
    using T = std::decay_t<decltype(member)>;
    if constexpr (!std::is_floating_point_v<T>)
      if (!found && holds_non_finite(member)) found = std::string(key);
  });
  return found;
}

}  // namespace base::json
