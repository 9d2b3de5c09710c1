#include "base/json_strict.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/ascii.h"
#include "base/file.h"
#include "base/numeric.h"
#include "base/unicode.h"

namespace base::json {

struct Reader::Number {
  enum class Type { U64, I64, F64 } type = Type::U64;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0.0;
  float f32 = 0.0f;
};

namespace {

bool is_digit(int c) { return c >= '0' && c <= '9'; }

// A string as an error message quotes it: in double quotes, with escapes.
std::string quoted_for_message(std::string_view text) {
  static const char* const kHex = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u{";
          if (c >= 0x10) out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0xF]);
          out += "}";
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  return out + "\"";
}

// Decimal order of magnitude of a number text that from_chars found out of
// range: >= 0 means too large, < 0 too small.
int magnitude_of(std::string_view number) {
  size_t p = number[0] == '-' ? 1 : 0;
  int integer_digits = 0;
  bool leading = true;
  while (p < number.size() && is_digit(number[p])) {
    if (!(leading && number[p] == '0')) leading = false, ++integer_digits;
    ++p;
  }
  int fraction_zeros = 0;
  if (p < number.size() && number[p] == '.') {
    ++p;
    while (p < number.size() && number[p] == '0') ++fraction_zeros, ++p;
    while (p < number.size() && is_digit(number[p])) ++p;
  }
  long exponent = 0;
  if (p < number.size() && (number[p] == 'e' || number[p] == 'E')) {
    ++p;
    bool negative = false;
    if (number[p] == '+' || number[p] == '-') negative = number[p] == '-', ++p;
    while (p < number.size()) {
      exponent = std::min(exponent * 10 + (number[p] - '0'), 100000L);
      ++p;
    }
    if (negative) exponent = -exponent;
  }
  const long magnitude = integer_digits > 0 ? integer_digits - 1 + exponent : exponent - fraction_zeros - 1;
  return static_cast<int>(std::clamp(magnitude, -100000L, 100000L));
}

template <class Float>
Float decimal_to(std::string_view number, bool& overflow) {
  Float value{};
  overflow = false;
  const char* first = number.data();
  auto [ptr, ec] = std::from_chars(first, number.data() + number.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    const bool negative = number[0] == '-';
    if (magnitude_of(number) >= 0) {
      overflow = true;
      value = std::numeric_limits<Float>::infinity();
    } else {
      value = 0;
    }
    if (negative) value = -value;
  }
  return value;
}

}  // namespace

// ---- cursor and errors ----------------------------------------------------

int Reader::peek() const {
  return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : -1;
}

int Reader::skip_ws() {
  while (pos_ < text_.size()) {
    const char c = text_[pos_];
    if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
    ++pos_;
  }
  return peek();
}

void Reader::fail_here(std::string text) {
  if (!error_) error_ = Error{std::move(text), pos_};
}

void Reader::fail_at_peek(std::string text) {
  if (!error_) error_ = Error{std::move(text), std::min(text_.size(), pos_ + 1)};
}

void Reader::fail(std::string message) {
  if (!error_) error_ = Error{std::move(message), std::nullopt};
}

void Reader::settle(size_t index) {
  if (error_ && !error_->index) error_->index = index;
}

// A problem found after a member was read is placed once the object's end has
// been looked for: past white space and the closing brace when it is next.
void Reader::settle_after_map() {
  if (!error_ || error_->index) return;
  if (skip_ws() == '}') eat();
  settle(pos_);
}

void Reader::settle_after_seq() {
  if (!error_ || error_->index) return;
  const int c = skip_ws();
  if (c == ']') {
    eat();
  } else if (c == ',') {
    eat();
    skip_ws();
  }
  settle(pos_);
}

std::string Reader::error() const {
  if (!error_) return {};
  const size_t index = error_->index.value_or(pos_);
  const std::string_view before = text_.substr(0, index);
  const size_t last_newline = before.rfind('\n');
  const size_t line_start = last_newline == std::string_view::npos ? 0 : last_newline + 1;
  const size_t line = 1 + static_cast<size_t>(std::count(before.begin(), before.begin() + line_start, '\n'));
  const size_t column = index - line_start;
  return error_->text + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

bool Reader::enter() {
  if (--remaining_depth_ == 0) {
    fail_at_peek("recursion limit exceeded");
    return false;
  }
  return true;
}

void Reader::finish() {
  if (failed()) return;
  if (skip_ws() != -1) fail_at_peek("trailing characters");
}

Reader::Kind Reader::peek_kind() {
  if (failed()) return Kind::Invalid;
  switch (skip_ws()) {
    case -1: return Kind::End;
    case 'n': return Kind::Null;
    case 't':
    case 'f': return Kind::Bool;
    case '"': return Kind::String;
    case '[': return Kind::Array;
    case '{': return Kind::Object;
    default: return peek() == '-' || is_digit(peek()) ? Kind::Number : Kind::Invalid;
  }
}

// ---- tokens -----------------------------------------------------------------

bool Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (pos_ >= text_.size()) {
      fail_here("EOF while parsing a value");
      return false;
    }
    const char c = text_[pos_];
    eat();
    if (c != expected) {
      fail_here("expected ident");
      return false;
    }
  }
  return true;
}

// Called after the opening quote.
bool Reader::parse_string(std::string& out) {
  out.clear();
  while (true) {
    size_t run = pos_;
    while (run < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[run]);
      if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
      ++run;
    }
    out.append(text_.substr(pos_, run - pos_));
    pos_ = run;
    if (pos_ >= text_.size()) {
      fail_here("EOF while parsing a string");
      return false;
    }
    const unsigned char c = static_cast<unsigned char>(text_[pos_]);
    if (c == '"') {
      eat();
      return true;
    }
    if (c < 0x20) {
      eat();
      fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      return false;
    }
    if (c >= 0x80) {
      const size_t length = utf8_sequence_length(text_, pos_);
      if (length == 0) {
        eat();
        fail_here("invalid unicode code point");
        return false;
      }
      out.append(text_.substr(pos_, length));
      pos_ += length;
      continue;
    }
    // Backslash escape.
    eat();
    if (pos_ >= text_.size()) {
      fail_here("EOF while parsing a string");
      return false;
    }
    const char escape = text_[pos_];
    eat();
    switch (escape) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case '/': out.push_back('/'); break;
      case 'b': out.push_back('\b'); break;
      case 'f': out.push_back('\f'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      case 'u': {
        char32_t unit = 0;
        if (!parse_hex4(unit)) return false;
        if (unit >= 0xDC00 && unit <= 0xDFFF) {
          fail_here("lone leading surrogate in hex escape");
          return false;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
          // The low half must follow as "\\u"; the first character that is
          // not part of that is read before the problem is reported.
          for (const char expected : {'\\', 'u'}) {
            if (pos_ >= text_.size()) {
              fail_here("EOF while parsing a string");
              return false;
            }
            const char c = text_[pos_];
            eat();
            if (c != expected) {
              fail_here("unexpected end of hex escape");
              return false;
            }
          }
          char32_t low = 0;
          if (!parse_hex4(low)) return false;
          if (low < 0xDC00 || low > 0xDFFF) {
            fail_here("lone leading surrogate in hex escape");
            return false;
          }
          unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        utf8_append(out, unit);
        break;
      }
      default:
        fail_here("invalid escape");
        return false;
    }
  }
}

// Four hex digits after "\\u".
bool Reader::parse_hex4(char32_t& value) {
  if (pos_ + 4 > text_.size()) {
    pos_ = text_.size();
    fail_here("EOF while parsing a string");
    return false;
  }
  value = 0;
  for (int k = 0; k < 4; ++k) {
    const int digit = hex_digit_value(text_[pos_]);
    eat();
    if (digit < 0) {
      fail_here("invalid escape");
      return false;
    }
    value = (value << 4) | static_cast<char32_t>(digit);
  }
  return true;
}

// Called after the opening quote of a string that is skipped. Its text is not
// kept, so any escape of the right form passes, paired surrogate or not; a
// control character is reported before it is read.
bool Reader::skip_string() {
  while (true) {
    while (pos_ < text_.size()) {
      const unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"' || c == '\\' || c < 0x20) break;
      ++pos_;
    }
    if (pos_ >= text_.size()) {
      fail_here("EOF while parsing a string");
      return false;
    }
    const char c = text_[pos_];
    if (c == '"') {
      eat();
      return true;
    }
    if (c != '\\') {
      fail_here("control character (\\u0000-\\u001F) found while parsing a string");
      return false;
    }
    eat();
    if (pos_ >= text_.size()) {
      fail_here("EOF while parsing a string");
      return false;
    }
    const char escape = text_[pos_];
    eat();
    switch (escape) {
      case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't': break;
      case 'u': {
        char32_t ignored = 0;
        if (!parse_hex4(ignored)) return false;
        break;
      }
      default:
        fail_here("invalid escape");
        return false;
    }
  }
}

// Called with '-' or a digit next. Integers without fraction or exponent stay
// exact (U64, or I64 when negative); everything else is a double. A skipped
// number is only checked for its form, so no value of it is out of range.
bool Reader::parse_number(Number& out, bool want_f32, bool skip) {
  const size_t start = pos_;
  bool negative = false;
  if (peek() == '-') {
    eat();
    negative = true;
  }
  const int first = peek();
  if (first == -1) {
    fail_here("EOF while parsing a value");
    return false;
  }
  if (!is_digit(first)) {
    eat();
    fail_here("invalid number");
    return false;
  }
  uint64_t magnitude = 0;
  bool overflow = false;
  eat();
  if (first == '0') {
    if (is_digit(peek())) {
      fail_at_peek("invalid number");
      return false;
    }
  } else {
    magnitude = static_cast<uint64_t>(first - '0');
    while (is_digit(peek())) {
      const uint64_t digit = static_cast<uint64_t>(peek() - '0');
      if (magnitude > (std::numeric_limits<uint64_t>::max() - digit) / 10) overflow = true;
      magnitude = magnitude * 10 + digit;
      eat();
    }
  }
  bool is_float = overflow;
  bool zero_digits = magnitude == 0 && !overflow;
  if (peek() == '.') {
    eat();
    if (!is_digit(peek())) {
      fail_at_peek(peek() == -1 ? "EOF while parsing a value" : "invalid number");
      return false;
    }
    while (is_digit(peek())) {
      if (peek() != '0') zero_digits = false;
      eat();
    }
    is_float = true;
  }
  // An exponent beyond the 32-bit range is found at the digit that passes it:
  // a non-zero number with such a positive exponent is out of range right
  // there; otherwise the number reads as zero.
  bool exponent_overflow = false;
  if (peek() == 'e' || peek() == 'E') {
    eat();
    if (peek() == '+' || peek() == '-') eat();
    if (pos_ >= text_.size()) {
      fail_here("EOF while parsing a value");
      return false;
    }
    const bool negative_exponent = text_[pos_ - 1] == '-';
    const int c = peek();
    eat();
    if (!is_digit(c)) {
      fail_here("invalid number");
      return false;
    }
    int64_t exponent = c - '0';
    while (is_digit(peek())) {
      const int digit = peek() - '0';
      eat();
      if (!exponent_overflow && exponent * 10 + digit > std::numeric_limits<int32_t>::max()) {
        exponent_overflow = true;
        if (!skip && !zero_digits && !negative_exponent) {
          fail_here("number out of range");
          return false;
        }
      }
      if (!exponent_overflow) exponent = exponent * 10 + digit;
    }
    is_float = true;
  }
  if (skip) return true;
  const std::string_view number = text_.substr(start, pos_ - start);
  if (exponent_overflow) {
    out.type = Number::Type::F64;
    out.f = negative ? -0.0 : 0.0;
    out.f32 = negative ? -0.0f : 0.0f;
    return true;
  }
  if (!is_float && !negative) {
    out.type = Number::Type::U64;
    out.u = magnitude;
  } else if (!is_float && magnitude != 0 && magnitude <= uint64_t{1} << 63) {
    out.type = Number::Type::I64;
    out.i = magnitude == uint64_t{1} << 63 ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
  } else {
    bool too_large = false;
    out.type = Number::Type::F64;
    out.f = decimal_to<double>(number, too_large);
    if (too_large) {
      fail_here("number out of range");
      return false;
    }
  }
  if (want_f32) {
    bool ignored = false;
    out.f32 = decimal_to<float>(number, ignored);
  }
  return true;
}

// Reports a value of the wrong kind, naming what it holds; scalars are read
// through first so the position is their last character.
void Reader::invalid_type(std::string_view expected) {
  std::string unexpected;
  const int c = peek();
  switch (c) {
    case 'n':
      eat();
      if (!parse_ident("ull")) return;
      unexpected = "null";
      break;
    case 't':
      eat();
      if (!parse_ident("rue")) return;
      unexpected = "boolean `true`";
      break;
    case 'f':
      eat();
      if (!parse_ident("alse")) return;
      unexpected = "boolean `false`";
      break;
    case '"': {
      eat();
      std::string text;
      if (!parse_string(text)) return;
      unexpected = "string " + quoted_for_message(text);
      break;
    }
    case '[': unexpected = "sequence"; break;
    case '{': unexpected = "map"; break;
    default: {
      if (c != '-' && !is_digit(c)) {
        fail_at_peek("expected value");
        return;
      }
      Number number;
      if (!parse_number(number, false)) return;
      switch (number.type) {
        case Number::Type::U64: unexpected = "integer `" + std::to_string(number.u) + "`"; break;
        case Number::Type::I64: unexpected = "integer `" + std::to_string(number.i) + "`"; break;
        case Number::Type::F64: unexpected = "floating point `" + format_f64(number.f) + "`"; break;
      }
    }
  }
  fail_here("invalid type: " + unexpected + ", expected " + std::string(expected));
}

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
  if (c == '-' || is_digit(c)) {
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
  if (c == '-' || is_digit(c)) {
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
  if (c != '-' && !is_digit(c)) {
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
      if (!enter()) return false;
      eat();
      first_.push_back(true);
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
      if (!enter()) return false;
      eat();
      first_.push_back(true);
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
      if (c == '-' || is_digit(c)) {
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

bool Reader::begin_container(char opening, std::string_view expected) {
  if (failed()) return false;
  const int c = skip_ws();
  if (c == opening) {
    if (!enter()) return false;
    eat();
    first_.push_back(true);
    return true;
  }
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
    if (!enter()) return;
    eat();
    first_.push_back(true);
    record_from_object(name, fields);
    end_object();
  } else if (c == '[' && form == RecordForm::ObjectOrArray) {
    if (!enter()) return;
    eat();
    first_.push_back(true);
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
