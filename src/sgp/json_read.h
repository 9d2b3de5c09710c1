#pragma once
// Lenient readers for members of client and gateway replies: a missing member
// or one of the wrong type reads as the type's empty value, never as an error.

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace sgp::json_read {

// The member `key` of an object, or nullptr (also when `value` is no object).
const nlohmann::json* member(const nlohmann::json& value, const char* key);

// A JSON integer within the signed 64-bit range; anything else (a fraction,
// 12.0, a larger integer, another type, a missing member) is nullopt.
std::optional<int64_t> as_i64(const nlohmann::json* value);

// as_i64 with 0 for everything that is not such an integer.
int64_t i64_or_zero(const nlohmann::json& object, const char* key);
// The same, narrowed to 32 bits as ids are.
int32_t i32_or_zero(const nlohmann::json& object, const char* key);
// true or false; anything else is false.
bool bool_or_false(const nlohmann::json& object, const char* key);
// A string member, else nullopt.
std::optional<std::string> text(const nlohmann::json& object, const char* key);
// A string member, else empty.
std::string text_or_empty(const nlohmann::json& object, const char* key);
// A string member that is not empty, else nullopt.
std::optional<std::string> non_empty_text(const nlohmann::json& object, const char* key);

}  // namespace sgp::json_read
