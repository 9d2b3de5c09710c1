#pragma once
// Strict JSON reading into typed records, with errors worded and positioned the
// way our settings and data files have always reported them:
//   "missing field `band` at line 12 column 1"
//
// Usage
// -----
// A record type gets a reader function found by argument-dependent lookup:
//
//   struct CardRegion { std::string name; float dx_ratio = 0.0f; ... };
//
//   void read_json(base::json::Reader& r, CardRegion& v) {
//     r.record("CardRegion", [&](base::json::Record& f) {
//       f.required("name", v.name);           // absent -> "missing field `name`"
//       f.required("dx_ratio", v.dx_ratio);   // any number -> nearest f32
//       f.optional("note", v.note);           // absent -> std::string{}
//       f.optional("rank", v.rank, 7u);       // absent -> 7
//       f.optional_with("ids", v.ids, my_tolerant_reader);  // void(Reader&, T&)
//     });
//   }
//
//   base::Result<CardRegion> region = base::json::parse<CardRegion>(text);
//   if (!region) log(region.error());  // "... at line L column C"
//
// The declaration order of the fields is the order of the record's array form
// ("[\"card1\", 0.1, ...]"), which `record` accepts unless told
// RecordForm::ObjectOnly. Keys of the object form come in any order, unknown
// keys are skipped with their value (checked only for its form: any number,
// any "\uXXXX" escape passes), a key given twice fails.
//
// Field types read out of the box: bool, std::string, float, double, int32_t,
// int64_t, uint8_t, uint32_t, uint64_t, std::optional<T> (null -> absent),
// std::vector<T> (array), std::map / std::unordered_map<std::string, T>
// (object; a key given twice keeps the later value), nlohmann::json (any
// well-formed value, taken whole: the way into tolerant readers), and any type
// with a `read_json(Reader&, T&)` overload. Integer kinds are exact: 3.0, 1e3,
// a quoted number or null fail an integer, a negative number fails an unsigned
// one, values out of the type's range fail.
//
// Errors are sticky: after the first one every further read does nothing and
// `failed()` is true, so record readers need no checks of their own; `parse`
// returns the first error. A custom reader can report its own problem with
// `fail(text)`. Nesting deeper than 127 arrays/objects fails with
// "recursion limit exceeded"; only JSON white space may precede or follow the
// document (a byte-order mark is "expected value at line 1 column 1").
//
// Positions are 1-based line and byte column of the last character read when
// the problem was found.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace base::json {

class Reader;

enum class Kind { Null, Bool, Number, String, Array, Object, End, Invalid };
enum class RecordForm { ObjectOrArray, ObjectOnly };

// The fields of one record, declared in order inside `Reader::record`.
class Record {
 public:
  template <class T>
  Record& required(std::string_view key, T& field);
  template <class T>
  Record& optional(std::string_view key, T& field);
  template <class T, class D>
  Record& optional(std::string_view key, T& field, D&& fallback);
  // `read` is any callable `void(Reader&, T&)` that consumes exactly one value.
  template <class T, class Fn>
  Record& required_with(std::string_view key, T& field, Fn read);
  template <class T, class Fn>
  Record& optional_with(std::string_view key, T& field, Fn read);
  template <class T, class Fn, class D>
  Record& optional_with(std::string_view key, T& field, Fn read, D&& fallback);

 private:
  friend class Reader;
  struct Binding {
    std::string_view key;
    bool required;
    std::function<void(Reader&)> read;
    bool seen = false;
  };
  std::vector<Binding> fields_;
};

class Reader {
 public:
  using Kind = json::Kind;
  explicit Reader(std::string_view text) : text_(text) {}

  bool failed() const { return error_.has_value(); }
  // The first problem, with its position suffix.
  std::string error() const;

  // Kind of the next value (white space skipped); End at the end of the text.
  Kind peek_kind();

  // Scalars. Each consumes one value or fails with the type's expectation.
  void read(bool& out);
  void read(std::string& out);
  void read(float& out);
  void read(double& out);
  void read(int32_t& out);
  void read(int64_t& out);
  void read(uint8_t& out);
  void read(uint32_t& out);
  void read(uint64_t& out);
  // Any well-formed value, taken whole (objects keep the later of two equal keys).
  void read(nlohmann::json& out);
  // Consumes a null and returns true, or consumes nothing and returns false.
  bool read_null();
  // Consumes one well-formed value of any kind.
  void skip_value();

  // Containers, pull style. `expected` names what a value of the wrong kind
  // was expected to be ("a sequence", "a map", "struct X").
  bool begin_array(std::string_view expected);
  bool next_element();  // true when an element follows: read it next
  void end_array();
  bool begin_object(std::string_view expected);
  bool next_key(std::string& key);  // true when a member follows: read its value next
  void end_object();

  // Callback style over the same.
  template <class Each>
  void array(std::string_view expected, Each&& each) {
    if (!begin_array(expected)) return;
    while (next_element()) each(*this);
    end_array();
  }
  template <class Each>
  void object(std::string_view expected, Each&& each) {
    if (!begin_object(expected)) return;
    std::string key;
    while (next_key(key)) each(*this, std::move(key));
    end_object();
  }

  // One record: `declare(Record&)` names its fields in order, then the value is read.
  template <class Declare>
  void record(std::string_view name, Declare&& declare, RecordForm form = RecordForm::ObjectOrArray) {
    if (failed()) return;
    Record fields;
    fields.fields_.reserve(24);
    declare(fields);
    read_record(name, fields, form);
  }

  // Reports a problem found by a custom reader. Like every error it ends the
  // reading; the position is settled by the enclosing array, object or record.
  void fail(std::string message);

  // After the document: only white space may follow.
  void finish();

 private:
  // A number as read: integers without fraction or exponent stay exact (U64,
  // or I64 when negative); everything else is a double, and its nearest f32
  // when asked for.
  struct Number {
    enum class Type { U64, I64, F64 } type = Type::U64;
    uint64_t u = 0;
    int64_t i = 0;
    double f = 0.0;
    float f32 = 0.0f;
  };
  struct Error {
    std::string text;
    std::optional<size_t> index;  // consumed bytes at the position; unset until settled
  };

  void read_record(std::string_view name, Record& fields, RecordForm form);
  void record_from_object(std::string_view name, Record& fields);
  void record_from_array(std::string_view name, Record& fields);

  // Low-level cursor.
  int peek() const;  // next byte or -1
  int skip_ws();     // skips white space, returns peek()
  void eat() { ++pos_; }
  void fail_here(std::string text);       // at the last consumed character
  void fail_at_peek(std::string text);    // at the next character
  void settle(size_t index);              // gives an unpositioned error its place
  void settle_after_map();
  void settle_after_seq();
  bool enter();  // depth check before an opening bracket
  // Steps into the array or object whose bracket is next.
  bool open_container();
  bool begin_container(char opening, std::string_view expected);
  void leave() { ++remaining_depth_; }

  bool parse_ident(std::string_view rest);
  bool parse_string(std::string& out);
  // One escape after its backslash, appended to `out`; with no `out` (a
  // string nobody takes) any escape of the right form passes.
  bool parse_escape(std::string* out);
  bool parse_hex4(char32_t& value);
  // A string or number whose value nobody takes: only its form is checked.
  bool skip_string();
  bool parse_number(Number& out, bool want_f32, bool skip = false);
  bool parse_any(nlohmann::json* out);
  void invalid_type(std::string_view expected);
  bool read_integer(std::string_view expected, int64_t min, uint64_t max, Number& out);
  bool next_key_only(std::string& key, bool skip = false);
  bool expect_colon();

  std::string_view text_;
  size_t pos_ = 0;
  int remaining_depth_ = 128;
  std::optional<Error> error_;
  // Container state stack: whether the next element/member is the first one.
  std::vector<bool> first_;
};

// ---- value dispatch -----------------------------------------------------

namespace detail {
template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};
template <class T>
struct is_vector : std::false_type {};
template <class T, class A>
struct is_vector<std::vector<T, A>> : std::true_type {};
template <class T>
struct is_string_map : std::false_type {};
template <class T, class C, class A>
struct is_string_map<std::map<std::string, T, C, A>> : std::true_type {};
template <class T, class H, class E, class A>
struct is_string_map<std::unordered_map<std::string, T, H, E, A>> : std::true_type {};
}  // namespace detail

template <class T>
void read_value(Reader& r, T& out) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, std::string> || std::is_same_v<T, float> ||
                std::is_same_v<T, double> || std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t> ||
                std::is_same_v<T, uint8_t> || std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t> ||
                std::is_same_v<T, nlohmann::json>) {
    r.read(out);
  } else if constexpr (detail::is_optional<T>::value) {
    if (r.read_null()) {
      out.reset();
    } else {
      typename T::value_type value{};
      read_value(r, value);
      if (!r.failed()) out = std::move(value);
    }
  } else if constexpr (detail::is_vector<T>::value) {
    out.clear();
    r.array("a sequence", [&](Reader& inner) {
      out.emplace_back();
      read_value(inner, out.back());
    });
  } else if constexpr (detail::is_string_map<T>::value) {
    out.clear();
    r.object("a map", [&](Reader& inner, std::string key) {
      typename T::mapped_type value{};
      read_value(inner, value);
      if (!inner.failed()) out.insert_or_assign(std::move(key), std::move(value));
    });
  } else {
    read_json(r, out);  // the record's own reader, found by argument-dependent lookup
  }
}

template <class T>
Record& Record::required(std::string_view key, T& field) {
  fields_.push_back({key, true, [&field](Reader& r) { read_value(r, field); }});
  return *this;
}
template <class T>
Record& Record::optional(std::string_view key, T& field) {
  field = T{};
  fields_.push_back({key, false, [&field](Reader& r) { read_value(r, field); }});
  return *this;
}
template <class T, class D>
Record& Record::optional(std::string_view key, T& field, D&& fallback) {
  field = std::forward<D>(fallback);
  fields_.push_back({key, false, [&field](Reader& r) { read_value(r, field); }});
  return *this;
}
template <class T, class Fn>
Record& Record::required_with(std::string_view key, T& field, Fn read) {
  fields_.push_back({key, true, [&field, read](Reader& r) { read(r, field); }});
  return *this;
}
template <class T, class Fn>
Record& Record::optional_with(std::string_view key, T& field, Fn read) {
  field = T{};
  fields_.push_back({key, false, [&field, read](Reader& r) { read(r, field); }});
  return *this;
}
template <class T, class Fn, class D>
Record& Record::optional_with(std::string_view key, T& field, Fn read, D&& fallback) {
  field = std::forward<D>(fallback);
  fields_.push_back({key, false, [&field, read](Reader& r) { read(r, field); }});
  return *this;
}

// ---- documents ------------------------------------------------------------

// Reads the whole text as one T; only white space may surround it.
template <class T>
Result<T> parse(std::string_view text) {
  Reader reader(text);
  T value{};
  read_value(reader, value);
  reader.finish();
  if (reader.failed()) return err(reader.error());
  return value;
}

// Same with a reader of the caller's: `read(Reader&)` consumes the one value.
template <class Fn>
Result<void> parse_with(std::string_view text, Fn&& read) {
  Reader reader(text);
  read(reader);
  reader.finish();
  if (reader.failed()) return err(reader.error());
  return {};
}

// Reads T from an already parsed value by the same rules (for nested records
// inside a tolerant field). Positions in errors refer to the value's compact text.
template <class T>
Result<T> from_value(const nlohmann::json& value) {
  return parse<T>(value.dump());
}
template <class Fn>
Result<void> from_value_with(const nlohmann::json& value, Fn&& read) {
  return parse_with(value.dump(), std::forward<Fn>(read));
}

// The whole file as UTF-8 text. The error is the system's description
// ("No such file or directory") or "stream did not contain valid UTF-8".
Result<std::string> read_utf8_file(const std::filesystem::path& path);

}  // namespace base::json
