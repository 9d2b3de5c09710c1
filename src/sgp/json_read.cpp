/*
 * Looks up object members and converts them without throwing on a wrong type. Every reader goes
 * through member(), and the integer readers also through as_i64, so the rules on type and range
 * stand in one place.
 */
#include "sgp/json_read.h"

#include <limits>

namespace sgp::json_read {

const nlohmann::json* member(const nlohmann::json& value, const char* key) {
  if (!value.is_object()) return nullptr;
  auto it = value.find(key);
  // Points into `value`, so it must not be used after the document changes or goes away.
  return it == value.end() ? nullptr : &*it;
}

std::optional<int64_t> as_i64(const nlohmann::json* value) {
  if (value == nullptr) return std::nullopt;
  // Tested first because is_number_integer() is also true for unsigned numbers; there, a value of
  // 2^63 would wrap to a negative one instead of giving nullopt.
  if (value->is_number_unsigned()) {
    const uint64_t u = value->get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(u);
  }
  if (value->is_number_integer()) return value->get<int64_t>();
  return std::nullopt;
}

int64_t i64_or_zero(const nlohmann::json& object, const char* key) {
  return as_i64(member(object, key)).value_or(0);
}

int32_t i32_or_zero(const nlohmann::json& object, const char* key) {
  // Ids keep their low 32 bits, as a plain narrowing does.
  return static_cast<int32_t>(i64_or_zero(object, key));
}

bool bool_or_false(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = member(object, key);
  return value != nullptr && value->is_boolean() && value->get<bool>();
}

std::optional<std::string> text(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = member(object, key);
  // The type test is needed: get<std::string>() throws on any other type.
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

std::string text_or_empty(const nlohmann::json& object, const char* key) { return text(object, key).value_or(""); }

std::optional<std::string> non_empty_text(const nlohmann::json& object, const char* key) {
  auto value = text(object, key);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace sgp::json_read
