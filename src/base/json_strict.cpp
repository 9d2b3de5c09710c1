// The strict reader's values and records: scalars into typed fields, any
// value whole, arrays and objects, records by their declared fields, files.

#include "base/json_strict.h"

#include <algorithm>
#include <limits>

#include "base/ascii.h"
#include "base/file.h"
#include "base/numeric.h"
#include "base/unicode.h"

namespace base::json {

// ---- scalars --------------------------------------------------------------

void Reader::read(bool& out) {
  if (failed()) return;
  const int c = skip_ws();
  if (c == 't' || c == 'f') {
    eat();
    if (parse_ident(c == 't' ? "rue" : "alse")) out = c == 't';
  } else if (c == -1) {
    fail_at_peek("EOF while parsing a value");
  } else {
    invalid_type("a boolean");
  }
}

void Reader::read(std::string& out) {
  if (failed()) return;
  const int c = skip_ws();
  if (c == '"') {
    eat();
    std::string text;
    if (parse_string(text)) out = std::move(text);
  } else if (c == -1) {
    fail_at_peek("EOF while parsing a value");
  } else {
    invalid_type("a string");
  }
}

void Reader::read(float& out) {
  if (failed()) return;
  const int c = skip_ws();
  Number number;
  if (c == '-' || is_ascii_digit(c)) {
    if (parse_number(number, true)) out = number.f32;
  } else if (c == -1) {
    fail_at_peek("EOF while parsing a value");
  } else {
    invalid_type("f32");
  }
}

void Reader::read(double& out) {
  if (failed()) return;
  const int c = skip_ws();
  Number number;
  if (c == '-' || is_ascii_digit(c)) {
    if (!parse_number(number, false)) return;
    switch (number.type) {
      case Number::Type::U64: out = static_cast<double>(number.u); break;
      case Number::Type::I64: out = static_cast<double>(number.i); break;
      case Number::Type::F64: out = number.f; break;
    }
  } else if (c == -1) {
    fail_at_peek("EOF while parsing a value");
  } else {
    invalid_type("f64");
  }
}

bool Reader::read_integer(std::string_view expected, int64_t min, uint64_t max, Number& out) {
  if (failed()) return false;
  const int c = skip_ws();
  if (c == -1) {
    fail_at_peek("EOF while parsing a value");
    return false;
  }
  if (c != '-' && !is_ascii_digit(c)) {
    invalid_type(expected);
    return false;
  }
  if (!parse_number(out, false)) return false;
  const std::string expectation = std::string(expected);
  switch (out.type) {
    case Number::Type::F64:
      fail_here("invalid type: floating point `" + format_f64(out.f) + "`, expected " + expectation);
      return false;
    case Number::Type::U64:
      if (out.u > max) {
        fail_here("invalid value: integer `" + std::to_string(out.u) + "`, expected " + expectation);
        return false;
      }
      return true;
    case Number::Type::I64:
      if (out.i < min) {
        fail_here("invalid value: integer `" + std::to_string(out.i) + "`, expected " + expectation);
        return false;
      }
      return true;
  }
  return false;
}

void Reader::read(int32_t& out) {
  Number n;
  if (read_integer("i32", std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), n))
    out = n.type == Number::Type::U64 ? static_cast<int32_t>(n.u) : static_cast<int32_t>(n.i);
}

void Reader::read(int64_t& out) {
  Number n;
  if (read_integer("i64", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), n))
    out = n.type == Number::Type::U64 ? static_cast<int64_t>(n.u) : n.i;
}

void Reader::read(uint8_t& out) {
  Number n;
  if (read_integer("u8", 0, std::numeric_limits<uint8_t>::max(), n)) out = static_cast<uint8_t>(n.u);
}

void Reader::read(uint32_t& out) {
  Number n;
  if (read_integer("u32", 0, std::numeric_limits<uint32_t>::max(), n)) out = static_cast<uint32_t>(n.u);
}

void Reader::read(uint64_t& out) {
  Number n;
  if (read_integer("u64", 0, std::numeric_limits<uint64_t>::max(), n)) out = n.u;
}

void Reader::read(nlohmann::json& out) {
  if (failed()) return;
  nlohmann::json value;
  if (parse_any(&value)) out = std::move(value);
}

void Reader::skip_value() {
  if (failed()) return;
  parse_any(nullptr);
}

bool Reader::read_null() {
  if (failed()) return false;
  if (skip_ws() != 'n') return false;
  eat();
  parse_ident("ull");
  return true;
}

// Any value; builds it into `out` unless that is null (skipping).
bool Reader::parse_any(nlohmann::json* out) {
  const int c = skip_ws();
  switch (c) {
    case -1:
      fail_at_peek("EOF while parsing a value");
      return false;
    case 'n':
      eat();
      if (!parse_ident("ull")) return false;
      if (out) *out = nullptr;
      return true;
    case 't':
    case 'f':
      eat();
      if (!parse_ident(c == 't' ? "rue" : "alse")) return false;
      if (out) *out = c == 't';
      return true;
    case '"': {
      eat();
      if (!out) return skip_string();
      std::string text;
      if (!parse_string(text)) return false;
      *out = std::move(text);
      return true;
    }
    case '[': {
      if (!open_container()) return false;
      if (out) *out = nlohmann::json::array();
      while (next_element()) {
        if (out) {
          nlohmann::json element;
          if (!parse_any(&element)) break;
          out->push_back(std::move(element));
        } else if (!parse_any(nullptr)) {
          break;
        }
      }
      end_array();
      return !failed();
    }
    case '{': {
      if (!open_container()) return false;
      if (out) *out = nlohmann::json::object();
      std::string key;
      while (next_key_only(key, /*skip=*/out == nullptr) && expect_colon()) {
        if (out) {
          nlohmann::json member;
          if (!parse_any(&member)) break;
          (*out)[key] = std::move(member);
        } else if (!parse_any(nullptr)) {
          break;
        }
      }
      end_object();
      return !failed();
    }
    default:
      if (c == '-' || is_ascii_digit(c)) {
        Number number;
        if (!parse_number(number, false, /*skip=*/out == nullptr)) return false;
        if (out) {
          switch (number.type) {
            case Number::Type::U64: *out = number.u; break;
            case Number::Type::I64: *out = number.i; break;
            case Number::Type::F64: *out = number.f; break;
          }
        }
        return true;
      }
      fail_at_peek("expected value");
      return false;
  }
}

// ---- containers -------------------------------------------------------------

bool Reader::open_container() {
  if (!enter()) return false;
  eat();
  first_.push_back(true);
  return true;
}

bool Reader::begin_container(char opening, std::string_view expected) {
  if (failed()) return false;
  const int c = skip_ws();
  if (c == opening) return open_container();
  if (c == -1)
    fail_at_peek("EOF while parsing a value");
  else
    invalid_type(expected);
  return false;
}

bool Reader::begin_array(std::string_view expected) { return begin_container('[', expected); }

bool Reader::next_element() {
  if (failed()) return false;
  int c = skip_ws();
  auto&& first = first_.back();
  if (c == ']') return false;
  if (c == ',' && !first) {
    eat();
    c = skip_ws();
    if (c == ']') {
      fail_at_peek("trailing comma");
      return false;
    }
    if (c == -1) {
      fail_at_peek("EOF while parsing a value");
      return false;
    }
    return true;
  }
  if (c == -1) {
    fail_at_peek("EOF while parsing a list");
    return false;
  }
  if (!first) {
    fail_at_peek("expected `,` or `]`");
    return false;
  }
  first = false;
  return true;
}

void Reader::end_array() {
  first_.pop_back();
  leave();
  if (failed()) {
    settle_after_seq();
    return;
  }
  const int c = skip_ws();
  if (c == ']') {
    eat();
  } else if (c == ',') {
    eat();
    fail_at_peek(skip_ws() == ']' ? "trailing comma" : "trailing characters");
  } else if (c == -1) {
    fail_at_peek("EOF while parsing a list");
  } else {
    fail_at_peek("trailing characters");
  }
}

bool Reader::begin_object(std::string_view expected) { return begin_container('{', expected); }

bool Reader::next_key_only(std::string& key, bool skip) {
  if (failed()) return false;
  int c = skip_ws();
  auto&& first = first_.back();
  if (c == '}') return false;
  if (c == ',' && !first) {
    eat();
    c = skip_ws();
  } else if (c == -1) {
    fail_at_peek("EOF while parsing an object");
    return false;
  } else if (first) {
    first = false;
  } else {
    fail_at_peek("expected `,` or `}`");
    return false;
  }
  if (c == '"') {
    eat();
    return skip ? skip_string() : parse_string(key);
  }
  if (c == '}')
    fail_at_peek("trailing comma");
  else if (c == -1)
    fail_at_peek("EOF while parsing a value");
  else
    fail_at_peek("key must be a string");
  return false;
}

bool Reader::expect_colon() {
  if (failed()) return false;
  const int c = skip_ws();
  if (c == ':') {
    eat();
    return true;
  }
  fail_at_peek(c == -1 ? "EOF while parsing an object" : "expected `:`");
  return false;
}

bool Reader::next_key(std::string& key) { return next_key_only(key) && expect_colon(); }

void Reader::end_object() {
  first_.pop_back();
  leave();
  if (failed()) {
    settle_after_map();
    return;
  }
  const int c = skip_ws();
  if (c == '}') {
    eat();
  } else if (c == ',') {
    fail_at_peek("trailing comma");
  } else if (c == -1) {
    fail_at_peek("EOF while parsing an object");
  } else {
    fail_at_peek("trailing characters");
  }
}

// ---- records --------------------------------------------------------------

void Reader::read_record(std::string_view name, Record& fields, RecordForm form) {
  const int c = skip_ws();
  if (c == '{') {
    if (!open_container()) return;
    record_from_object(name, fields);
    end_object();
  } else if (c == '[' && form == RecordForm::ObjectOrArray) {
    if (!open_container()) return;
    record_from_array(name, fields);
    end_array();
  } else if (c == -1) {
    fail_at_peek("EOF while parsing a value");
  } else {
    invalid_type("struct " + std::string(name));
  }
}

void Reader::record_from_object(std::string_view, Record& fields) {
  std::string key;
  while (next_key_only(key)) {
    auto field = std::find_if(fields.fields_.begin(), fields.fields_.end(),
                              [&](const Record::Binding& b) { return b.key == key; });
    if (field != fields.fields_.end() && field->seen) {
      fail("duplicate field `" + key + "`");
      return;
    }
    if (!expect_colon()) return;
    if (field != fields.fields_.end()) {
      field->seen = true;
      field->read(*this);
    } else {
      skip_value();
    }
    if (failed()) return;
  }
  if (failed()) return;
  for (const auto& field : fields.fields_) {
    if (field.required && !field.seen) {
      fail("missing field `" + std::string(field.key) + "`");
      return;
    }
  }
}

void Reader::record_from_array(std::string_view name, Record& fields) {
  size_t count = 0;
  for (auto& field : fields.fields_) {
    if (!next_element()) {
      if (failed()) return;
      if (field.required) {
        const size_t total = fields.fields_.size();
        fail("invalid length " + std::to_string(count) + ", expected struct " + std::string(name) + " with " +
             std::to_string(total) + (total == 1 ? " element" : " elements"));
        return;
      }
      continue;
    }
    field.read(*this);
    if (failed()) return;
    ++count;
  }
}

// ---- files ------------------------------------------------------------------

Result<std::string> read_utf8_file(const std::filesystem::path& path) {
  auto text = read_file(path);
  if (text && !is_valid_utf8(*text)) return err("stream did not contain valid UTF-8");
  return text;
}

}  // namespace base::json
