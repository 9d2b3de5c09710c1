// The strict reader's cursor, errors and tokens: white space, literals,
// strings with their escapes, numbers, and the wording of a value of the
// wrong kind.

#include "base/json_strict.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/ascii.h"
#include "base/numeric.h"
#include "base/unicode.h"

namespace base::json {

namespace {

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
  while (p < number.size() && is_ascii_digit(number[p])) {
    if (!(leading && number[p] == '0')) leading = false, ++integer_digits;
    ++p;
  }
  int fraction_zeros = 0;
  if (p < number.size() && number[p] == '.') {
    ++p;
    while (p < number.size() && number[p] == '0') ++fraction_zeros, ++p;
    while (p < number.size() && is_ascii_digit(number[p])) ++p;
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
    default: return peek() == '-' || is_ascii_digit(peek()) ? Kind::Number : Kind::Invalid;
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
    if (!parse_escape(&out)) return false;
  }
}

bool Reader::parse_escape(std::string* out) {
  if (pos_ >= text_.size()) {
    fail_here("EOF while parsing a string");
    return false;
  }
  const char escape = text_[pos_];
  eat();
  char simple;
  switch (escape) {
    case '"': simple = '"'; break;
    case '\\': simple = '\\'; break;
    case '/': simple = '/'; break;
    case 'b': simple = '\b'; break;
    case 'f': simple = '\f'; break;
    case 'n': simple = '\n'; break;
    case 'r': simple = '\r'; break;
    case 't': simple = '\t'; break;
    case 'u': {
      char32_t unit = 0;
      if (!parse_hex4(unit)) return false;
      if (!out) return true;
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
      utf8_append(*out, unit);
      return true;
    }
    default:
      fail_here("invalid escape");
      return false;
  }
  if (out) out->push_back(simple);
  return true;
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
    if (!parse_escape(nullptr)) return false;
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
  if (!is_ascii_digit(first)) {
    eat();
    fail_here("invalid number");
    return false;
  }
  uint64_t magnitude = 0;
  bool overflow = false;
  eat();
  if (first == '0') {
    if (is_ascii_digit(peek())) {
      fail_at_peek("invalid number");
      return false;
    }
  } else {
    magnitude = static_cast<uint64_t>(first - '0');
    while (is_ascii_digit(peek())) {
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
    if (!is_ascii_digit(peek())) {
      fail_at_peek(peek() == -1 ? "EOF while parsing a value" : "invalid number");
      return false;
    }
    while (is_ascii_digit(peek())) {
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
    if (!is_ascii_digit(c)) {
      fail_here("invalid number");
      return false;
    }
    int64_t exponent = c - '0';
    while (is_ascii_digit(peek())) {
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
      if (c != '-' && !is_ascii_digit(c)) {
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

}  // namespace base::json
