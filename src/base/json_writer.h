#pragma once
// A small streaming JSON writer for records written straight to text in
// declaration order: compact, or pretty with two-space indent. f32 values
// come out in their shortest round-trip form ("1.0", "0.392").

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace base {

class JsonWriter {
 public:
  enum class Style { Compact, Pretty };
  explicit JsonWriter(Style style = Style::Compact) : style_(style) {}

  JsonWriter& begin_object();
  JsonWriter& end_object();
  JsonWriter& begin_array();
  JsonWriter& end_array();
  // Writes the key of the next member of the current object.
  JsonWriter& key(std::string_view name);

  JsonWriter& string(std::string_view text);
  JsonWriter& boolean(bool value);
  JsonWriter& null();
  JsonWriter& integer(int64_t value);
  JsonWriter& unsigned_integer(uint64_t value);
  // Non-finite values have no JSON number form and are written as null.
  JsonWriter& f32(float value);
  JsonWriter& f64(double value);
  // Inserts already-serialised JSON as one value.
  JsonWriter& raw(std::string_view json);

  const std::string& str() const { return out_; }
  std::string take() { return std::move(out_); }

 private:
  struct Level {
    bool is_object;
    size_t count = 0;
  };
  void before_value();
  void newline_indent(size_t depth);
  JsonWriter& close(char bracket);

  Style style_;
  std::string out_;
  std::vector<Level> levels_;
  bool after_key_ = false;
};

// JSON string literal with the standard escapes; non-ASCII stays UTF-8.
// Bytes that are not valid UTF-8 are replaced by U+FFFD so the output is always valid.
void append_json_string(std::string& out, std::string_view text);
std::string json_quote(std::string_view text);

}  // namespace base
