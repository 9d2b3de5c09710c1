/*
 * Checks the strict JSON reader: which documents it takes, what values come out, and the exact
 * text and place of its errors. The probe types are sample records, each with a read_json overload
 * that lists its fields; parse runs that overload on text, and from_value runs it on an already
 * parsed nlohmann value. Errors are kept in the Reader or in the returned result, so tests look at
 * ok() before using a value. Later tests compare the reader with nlohmann::json on captured files
 * and on randomly damaged documents.
 */
#include "base/json_strict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <unordered_map>
#include <vector>

#include <unistd.h>

namespace probe {

struct Inner {
  std::string name;
  float ratio = 0.0f;
};

// parse reaches this overload through argument-dependent lookup, so it must live in the namespace
// of Inner. Reading the vector of Inner inside Outer goes through it as well.
void read_json(base::json::Reader& r, Inner& v) {
  r.record("Inner", [&](base::json::Record& f) {
    f.required("name", v.name);
    f.required("ratio", v.ratio);
  });
}

// The fields cover the kinds of target the tests need. Only count is required, so {"count": 1} is
// enough for an object.
struct Outer {
  uint64_t count = 0;
  std::string label;
  bool flag = false;
  std::vector<int32_t> ids;
  std::optional<std::string> note;
  std::vector<Inner> items;
  uint32_t rank = 0;
};

void read_json(base::json::Reader& r, Outer& v) {
  r.record("Outer", [&](base::json::Record& f) {
    f.required("count", v.count);
    // The third argument is used when the key is absent. A null under this key is still a type
    // error.
    f.optional("label", v.label, "normal");
    // The default differs from the member's own initial false, so a test can tell that it was
    // applied.
    f.optional("flag", v.flag, true);
    f.optional("ids", v.ids);
    f.optional("note", v.note);
    f.optional("items", v.items);
    f.optional("rank", v.rank);
  });
}

// The array form with a required field after optional ones.
struct Stat {
  float pick_rate = 0.0f;
  float win_rate = 0.0f;
  uint32_t score = 0;
};

// The order of these calls is also the order of the array form: [0.5, 51, 7] sets pick_rate,
// win_rate and score. Reordering them changes what such arrays mean.
void read_json(base::json::Reader& r, Stat& v) {
  r.record("Stat", [&](base::json::Record& f) {
    f.required("pick_rate", v.pick_rate);
    f.optional("win_rate", v.win_rate);
    f.required("score", v.score);
  });
}

struct Single {
  std::map<std::string, Stat> stats;
};

void read_json(base::json::Reader& r, Single& v) {
  r.record("Single", [&](base::json::Record& f) { f.required("stats", v.stats); });
}

struct ObjectOnly {
  int64_t id = 0;
};

void read_json(base::json::Reader& r, ObjectOnly& v) {
  // The last argument turns off the array form, which the other records accept by default.
  r.record("ObjectOnly", [&](base::json::Record& f) { f.required("id", v.id); }, base::json::RecordForm::ObjectOnly);
}

}  // namespace probe

namespace {

using base::json::parse;

TEST(JsonStrict, ReadsARecordWithKeysInAnyOrderAndDefaults) {
  // count holds the largest 64-bit value, which a reader going through double would round. The
  // unknown key zzz is skipped with its nested content.
  auto r = parse<probe::Outer>(R"( {"items": [{"ratio": 1, "name": "a"}], "count": 18446744073709551615,
      "zzz": {"deep": [1, {"x": null}]}, "ids": [-5, 7]} )");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->count, std::numeric_limits<uint64_t>::max());
  EXPECT_EQ(r->label, "normal");
  EXPECT_TRUE(r->flag);
  EXPECT_EQ(r->ids, (std::vector<int32_t>{-5, 7}));
  EXPECT_FALSE(r->note.has_value());
  ASSERT_EQ(r->items.size(), 1u);
  EXPECT_EQ(r->items[0].name, "a");
  EXPECT_EQ(r->items[0].ratio, 1.0f);
}

TEST(JsonStrict, OptionalTextNullIsAbsentAndEmptyStringIsPresent) {
  auto absent = parse<probe::Outer>(R"({"count": 1, "note": null})");
  ASSERT_TRUE(absent.ok());
  EXPECT_FALSE(absent->note.has_value());
  auto empty = parse<probe::Outer>(R"({"count": 1, "note": ""})");
  ASSERT_TRUE(empty.ok());
  ASSERT_TRUE(empty->note.has_value());
  EXPECT_EQ(*empty->note, "");
}

TEST(JsonStrict, StringEscapesAndUtf8) {
  auto r = parse<probe::Outer>(R"({"count": 0, "label": "a\"\\\/\b\f\n\r\t\u00e9\ud83d\ude00卡牌"})");
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->label, "a\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80卡牌");
}

TEST(JsonStrict, F32FieldsTakeTheNearestFloat) {
  struct Case {
    const char* text;
    float expected;
  };
  // 16777217 is 2^24 + 1, halfway between two floats, and the tie goes to the even one, 16777216.
  // 1e39 is too large for a float but fits a double, so it becomes infinity and not an error. The
  // last text lies just above the midpoint 1 + 2^-24; as a double it would land on that midpoint
  // and then fall to 1.
  const Case cases[] = {
      {"0.392", 0.392f},
      {"-0.3075", -0.3075f},
      {"1", 1.0f},
      {"16777217", 16777216.0f},
      {"1e-3", 0.001f},
      {"3.4028235e38", std::numeric_limits<float>::max()},
      {"1e39", std::numeric_limits<float>::infinity()},
      {"1e-60", 0.0f},
      // Between two floats; rounding through double first would go the wrong way.
      {"1.00000005960464477539062500001", 1.00000011920928955078125f},
  };
  for (const auto& c : cases) {
    std::string text = std::string(R"({"name": "x", "ratio": )") + c.text + "}";
    auto r = parse<probe::Inner>(text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error();
    EXPECT_EQ(r->ratio, c.expected) << c.text;
  }
}

TEST(JsonStrict, IntegerKinds) {
  struct Case {
    const char* text;
    bool ok_i32, ok_i64, ok_u8, ok_u32, ok_u64;
  };
  // Rows sit at the edges of the types, such as 255 and 256 for u8. Form matters as well as value:
  // 3.0, 1e3 and -0 are refused by all five types.
  const Case cases[] = {
      {"0", true, true, true, true, true},
      {"255", true, true, true, true, true},
      {"256", true, true, false, true, true},
      {"-1", true, true, false, false, false},
      {"2147483647", true, true, false, true, true},
      {"2147483648", false, true, false, true, true},
      {"-2147483648", true, true, false, false, false},
      {"-2147483649", false, true, false, false, false},
      {"4294967296", false, true, false, false, true},
      {"9223372036854775808", false, false, false, false, true},
      {"-9223372036854775808", false, true, false, false, false},
      {"18446744073709551616", false, false, false, false, false},
      {"3.0", false, false, false, false, false},
      {"1e3", false, false, false, false, false},
      {"-0", false, false, false, false, false},
      {"\"3\"", false, false, false, false, false},
      {"null", false, false, false, false, false},
      {"true", false, false, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse<int32_t>(c.text).ok(), c.ok_i32) << c.text;
    EXPECT_EQ(parse<int64_t>(c.text).ok(), c.ok_i64) << c.text;
    EXPECT_EQ(parse<uint8_t>(c.text).ok(), c.ok_u8) << c.text;
    EXPECT_EQ(parse<uint32_t>(c.text).ok(), c.ok_u32) << c.text;
    EXPECT_EQ(parse<uint64_t>(c.text).ok(), c.ok_u64) << c.text;
  }
  // The table checks acceptance only. The two minima get their values checked because neither has
  // a positive counterpart in its type, so reading the digits first and negating later would
  // overflow.
  EXPECT_EQ(*parse<int64_t>("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(*parse<int32_t>("-2147483648"), std::numeric_limits<int32_t>::min());
}

struct ErrorCase {
  const char* text;
  const char* error;
};

void expect_outer_errors(const std::vector<ErrorCase>& cases) {
  for (const auto& c : cases) {
    auto r = parse<probe::Outer>(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
}

TEST(JsonStrict, RecordErrorsNameTheFieldAndItsPlace) {
  // A missing field is noticed at the closing brace, column 14 in the first case, and for a nested
  // record at that record's own brace, column 36. A repeated key is reported before its value is
  // read, so in the fourth case it wins over the missing colon.
  expect_outer_errors({
      {R"({"label": "x"})", "missing field `count` at line 1 column 14"},
      {"{\n  \"label\": \"x\"\n}", "missing field `count` at line 3 column 1"},
      {R"({"count": 1, "count": 1})", "duplicate field `count` at line 1 column 20"},
      {R"({"count": 1, "count"})", "duplicate field `count` at line 1 column 21"},
      {R"({"count": 1, "items": [{"name": "a"}]})", "missing field `ratio` at line 1 column 36"},
      {R"({"count": 1, "items": [{"name": "a", "ratio": 1, "name": "b"}]})",
       "duplicate field `name` at line 1 column 55"},
  });
}

TEST(JsonStrict, TypeErrorsDescribeTheValueFound) {
  // An integer that does not fit gives "invalid value", a wrong kind "invalid type". Scalars are
  // placed at their last character: 1500.0 fills columns 11 to 16. A container is placed just
  // before its opening bracket, so the {} at column 21 is reported at 20. In ["x"] the array form
  // hands "x" to count, the first field.
  expect_outer_errors({
      {R"({"count": 1500.0})", "invalid type: floating point `1500.0`, expected u64 at line 1 column 16"},
      {R"({"count": 1e3})", "invalid type: floating point `1000.0`, expected u64 at line 1 column 13"},
      {R"({"count": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 12"},
      {R"({"count": "7"})", "invalid type: string \"7\", expected u64 at line 1 column 13"},
      {R"({"count": null})", "invalid type: null, expected u64 at line 1 column 14"},
      {R"({"count": 1, "label": null})", "invalid type: null, expected a string at line 1 column 26"},
      {R"({"count": 1, "flag": 1})", "invalid type: integer `1`, expected a boolean at line 1 column 22"},
      {R"({"count": 1, "ids": [1, 2147483648]})",
       "invalid value: integer `2147483648`, expected i32 at line 1 column 34"},
      {R"({"count": 1, "ids": {}})", "invalid type: map, expected a sequence at line 1 column 20"},
      {R"({"count": 1, "items": [5]})", "invalid type: integer `5`, expected struct Inner at line 1 column 24"},
      {R"({"count": 1, "note": 5})", "invalid type: integer `5`, expected a string at line 1 column 22"},
      {R"({"count": 1, "rank": 4294967296})",
       "invalid value: integer `4294967296`, expected u32 at line 1 column 31"},
      {"[\"x\"]", "invalid type: string \"x\", expected u64 at line 1 column 4"},
      {"\"a\\nb\"", "invalid type: string \"a\\nb\", expected struct Outer at line 1 column 6"},
  });
}

TEST(JsonStrict, SyntaxErrors) {
  // A character that cannot continue the text is reported at its own column, such as the 1 of 01
  // at column 12, and a trailing comma at the bracket after it. When input ends early, the place
  // is the last character read, or column 0 for empty text. A byte order mark is not skipped.
  // 1e999 is well formed but too large for a double, and that error comes before any complaint
  // about the u64 field.
  expect_outer_errors({
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\xEF\xBB\xBF{\"count\": 1}", "expected value at line 1 column 1"},
      {R"({"count": 1} x)", "trailing characters at line 1 column 14"},
      {"{\"count\": 1}\n\n  }", "trailing characters at line 3 column 3"},
      // A carriage return is a character of its line.
      {"{\r\n  \"count\": 1,\r\n  \"flag\": 2\r\n}", "invalid type: integer `2`, expected a boolean at line 3 column 11"},
      {R"({"count": 1)", "EOF while parsing an object at line 1 column 11"},
      {R"({"count" 1})", "expected `:` at line 1 column 10"},
      {R"({"count": 1 "flag": true})", "expected `,` or `}` at line 1 column 13"},
      {R"({"count": 1,})", "trailing comma at line 1 column 13"},
      {R"({count: 1})", "key must be a string at line 1 column 2"},
      {R"({"count": 1, "ids": [1,]})", "trailing comma at line 1 column 24"},
      {R"({"count": 1, "ids": [1 2]})", "expected `,` or `]` at line 1 column 24"},
      {R"({"count": 1, "label": "abc)", "EOF while parsing a string at line 1 column 26"},
      {"{\"count\": 1, \"label\": \"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 25"},
      {R"({"count": 1, "label": "\q"})", "invalid escape at line 1 column 25"},
      {R"({"count": 01})", "invalid number at line 1 column 12"},
      {R"({"count": 1., "x": 1})", "invalid number at line 1 column 13"},
      {R"({"count": -})", "invalid number at line 1 column 12"},
      {R"({"count": 1, "flag": tru})", "expected ident at line 1 column 25"},
      {R"({"count": 1, "zzz": [1, {"a": nul}]})", "expected ident at line 1 column 34"},
      {R"({"count": 1e999})", "number out of range at line 1 column 15"},
      {"{\"count\": 1, \"label\": \"\xFF\"}", "invalid unicode code point at line 1 column 24"},
  });
}

// A value under a key that no record names is skipped whatever it holds: only
// its form is checked, not what it would read as.
TEST(JsonStrict, SkippedValuesAreCheckedForFormOnly) {
  const char* accepted[] = {
      R"({"count": 1, "zzz": 1e999})",
      R"({"count": 1, "zzz": [-1e99999999999, 0.5e-400]})",
      R"({"count": 1, "zzz": "\udc00"})",
      R"({"count": 1, "zzz": ["\ud800", "\ud800\u0041", "\ud800\n"]})",
      R"({"count": 1, "zzz": {"\udfff": 1}})",
  };
  for (const char* text : accepted) {
    auto r = parse<probe::Outer>(text);
    EXPECT_TRUE(r.ok()) << text << ": " << r.error();
  }
  expect_outer_errors({
      // A control character in a skipped string is reported before it is read.
      {"{\"count\": 1, \"zzz\": \"a\tb\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 22"},
      {"{\"count\": 1, \"zzz\": {\"a\nb\": 1}}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 23"},
      {R"({"count": 1, "zzz": "\q"})", "invalid escape at line 1 column 23"},
      {R"({"count": 1, "zzz": "\u12x4"})", "invalid escape at line 1 column 26"},
      {R"({"count": 1, "zzz": 1.})", "invalid number at line 1 column 23"},
      {R"({"count": 1, "zzz": "abc)", "EOF while parsing a string at line 1 column 24"},
  });
}

// Places of number and escape problems, as a reader that stops at the first
// character it cannot take reports them.
TEST(JsonStrict, NumberAndEscapeProblemsAreFoundWhereTheyArise) {
  expect_outer_errors({
      // An exponent past the 32-bit range fails at the digit that passes it...
      {R"({"count": 1e99999999999})", "number out of range at line 1 column 22"},
      {R"({"count": 0.5E+2147483648})", "number out of range at line 1 column 25"},
      // ...and makes zero of a zero number or a negative exponent, read on to its end.
      {R"({"count": 0e99999999999 })", "invalid type: floating point `0.0`, expected u64 at line 1 column 23"},
      {R"({"count": 5e-99999999999})", "invalid type: floating point `0.0`, expected u64 at line 1 column 24"},
      {R"({"count": 1e2147483647})", "number out of range at line 1 column 22"},
      {R"({"count": -)", "EOF while parsing a value at line 1 column 11"},
      // A high surrogate needs "\u" next; the first character that is not part of it is read.
      {R"({"count": 1, "label": "\ud800\x"})", "unexpected end of hex escape at line 1 column 31"},
      {R"({"count": 1, "label": "\ud800x"})", "unexpected end of hex escape at line 1 column 30"},
      {R"({"count": 1, "label": "\ud800\u0041"})", "lone leading surrogate in hex escape at line 1 column 35"},
      {R"({"count": 1, "label": "\udc00"})", "lone leading surrogate in hex escape at line 1 column 29"},
      {R"({"count": 1, "label": "\ud800\)", "EOF while parsing a string at line 1 column 30"},
  });
  auto zero = parse<probe::Inner>(R"({"name": "x", "ratio": -0e99999999999})");
  ASSERT_TRUE(zero.ok()) << zero.error();
  EXPECT_EQ(zero->ratio, 0.0f);
  // -0.0f equals 0.0f, so the sign needs its own check.
  EXPECT_TRUE(std::signbit(zero->ratio));
}

TEST(JsonStrict, NestingDepthIsLimitedTo127Levels) {
  auto nested = [](int depth) {
    std::string text = R"({"count": 1, "zzz": )";
    text += std::string(static_cast<size_t>(depth - 1), '[') + std::string(static_cast<size_t>(depth - 1), ']') + "}";
    return text;
  };
  // The record itself is the first level.
  EXPECT_TRUE(parse<probe::Outer>(nested(127)).ok());
  // The text before the brackets is 20 characters long, so the 127th bracket, which opens level
  // 128, is at column 147.
  auto r = parse<probe::Outer>(nested(128));
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "recursion limit exceeded at line 1 column 147");

  // Reading into a raw value has the same limit as skipping. With nothing in front, the 128th
  // bracket is at column 128.
  const std::string brackets(200, '[');
  base::json::Reader reader(brackets);
  nlohmann::json value;
  reader.read(value);
  EXPECT_EQ(reader.error(), "recursion limit exceeded at line 1 column 128");
}

TEST(JsonStrict, ArrayFormReadsFieldsInOrder) {
  auto full = parse<probe::Stat>("[0.5, 51, 7]");
  ASSERT_TRUE(full.ok()) << full.error();
  EXPECT_EQ(full->pick_rate, 0.5f);
  EXPECT_EQ(full->win_rate, 51.0f);
  EXPECT_EQ(full->score, 7u);

  // The optional win_rate counts towards the 3 elements. A short array is reported at its closing
  // bracket, a long one at its first extra value, here column 13.
  const ErrorCase cases[] = {
      {"[0.5]", "invalid length 1, expected struct Stat with 3 elements at line 1 column 5"},
      {"[]", "invalid length 0, expected struct Stat with 3 elements at line 1 column 2"},
      {"[0.5, 1, 2, 3]", "trailing characters at line 1 column 13"},
  };
  for (const auto& c : cases) {
    auto r = parse<probe::Stat>(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error);
  }
  auto single = parse<probe::Single>("[]");
  ASSERT_FALSE(single.ok());
  EXPECT_EQ(single.error(), "invalid length 0, expected struct Single with 1 element at line 1 column 2");

  auto object_only = parse<probe::ObjectOnly>("[1]");
  ASSERT_FALSE(object_only.ok());
  EXPECT_EQ(object_only.error(), "invalid type: sequence, expected struct ObjectOnly at line 1 column 0");
}

TEST(JsonStrict, MapsKeepTheLaterOfTwoEqualKeys) {
  // Unlike record fields, map keys may repeat: the second "a" replaces the first entry whole,
  // leaving two entries. The values also mix the array and object forms of Stat.
  auto r = parse<probe::Single>(R"({"stats": {"a": [1, 2, 3], "b": {"pick_rate": 2, "score": 4}, "a": [9, 9, 9]}})");
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->stats.size(), 2u);
  EXPECT_EQ(r->stats["a"].pick_rate, 9.0f);
  EXPECT_EQ(r->stats["b"].score, 4u);

  auto bad = parse<probe::Single>(R"({"stats": {"a": [1, 2, 3], "b": {"pick_rate": 2}}})");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "missing field `score` at line 1 column 48");

  auto unordered = parse<std::unordered_map<std::string, uint32_t>>(R"({"x": 1, "y": 2, "x": 3})");
  ASSERT_TRUE(unordered.ok());
  EXPECT_EQ(unordered->at("x"), 3u);
}

// A tolerant reader in the style the statistics files need: take what fits.
void positive_ids(base::json::Reader& r, std::vector<int32_t>& out) {
  // Taking the whole value first moves the reader past it whatever its kind, and a syntax error
  // inside is still recorded by the reader.
  nlohmann::json value;
  r.read(value);
  out.clear();
  auto take = [&](const nlohmann::json& v) {
    // The kind test comes first, so get runs only on non-negative integers; strings, null, -5 and
    // floats such as 6672.0 stop there. The upper bound keeps the cast to int32_t in range.
    if (v.is_number_unsigned() && v.get<uint64_t>() >= 1 && v.get<uint64_t>() <= 2147483647u)
      out.push_back(static_cast<int32_t>(v.get<uint64_t>()));
  };
  if (value.is_array())
    for (const auto& element : value) take(element);
  else
    take(value);
}

struct Tolerant {
  std::vector<int32_t> ids;
  nlohmann::json raw;
};

void read_json(base::json::Reader& r, Tolerant& v) {
  r.record("Tolerant", [&](base::json::Record& f) {
    // optional_with hands the value to positive_ids instead of the usual vector reader, which
    // would fail on an element of the wrong kind.
    f.optional_with("ids", v.ids, positive_ids);
    f.optional("raw", v.raw);
  });
}

TEST(JsonStrict, RawValuesServeTolerantReaders) {
  struct Case {
    const char* ids;
    std::vector<int32_t> expected;
  };
  const Case cases[] = {
      {R"([3031, "3006", 0, -5, 6672.0, null, 3078])", {3031, 3078}},
      {"3031", {3031}},
      {"3031.5", {}},
      {"null", {}},
      {R"({"a": 1})", {}},
  };
  for (const auto& c : cases) {
    auto r = parse<Tolerant>(std::string(R"({"ids": )") + c.ids + "}");
    ASSERT_TRUE(r.ok()) << c.ids << ": " << r.error();
    EXPECT_EQ(r->ids, c.expected) << c.ids;
  }
  auto raw = parse<Tolerant>(R"({"raw": {"k": 1, "k": [true, "s", -2, 1.5]}})");
  ASSERT_TRUE(raw.ok());
  EXPECT_EQ(raw->raw, nlohmann::json::parse(R"({"k": [true, "s", -2, 1.5]})"));
  EXPECT_TRUE(raw->raw["k"][2].is_number_integer());

  // Malformed JSON inside a tolerant field still fails the document.
  auto broken = parse<Tolerant>(R"({"ids": [1, 2})");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.error(), "expected `,` or `]` at line 1 column 14");
}

TEST(JsonStrict, RecordsFromParsedValues) {
  auto value = nlohmann::json::parse(R"({"name": "x", "ratio": 0.392, "extra": [1]})");
  auto r = base::json::from_value<probe::Inner>(value);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->ratio, 0.392f);
  // The field rules hold for parsed values too: a number is no string, four elements are too many
  // for Stat, and 2.0 is no u32 although it is whole.
  EXPECT_FALSE(base::json::from_value<probe::Inner>(nlohmann::json::parse(R"({"name": 1, "ratio": 1})")).ok());
  EXPECT_FALSE(base::json::from_value<probe::Stat>(nlohmann::json::parse("[1, 2, 3, 4]")).ok());
  auto as_int = base::json::from_value<probe::Stat>(nlohmann::json::parse(R"({"pick_rate": 1, "score": 2.0})"));
  EXPECT_FALSE(as_int.ok());
}

TEST(JsonStrict, PullStyleAndCustomFailures) {
  base::json::Reader reader(R"({"a": [1, 2], "b": "x"})");
  std::vector<std::string> keys;
  // The callback gets each key with the reader standing at its value and has to consume that
  // value, here with skip_value, before the next key can be read.
  reader.object("a map", [&](base::json::Reader& r, std::string key) {
    keys.push_back(key);
    r.skip_value();
    if (key == "b") r.fail("bad `" + key + "`");
  });
  EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
  // Placed where the enclosing object ends.
  EXPECT_EQ(reader.error(), "bad `b` at line 1 column 23");

  base::json::Reader kinds(" [null, true, 1, \"s\", [], {}]");
  std::vector<base::json::Reader::Kind> seen;
  kinds.array("a sequence", [&](base::json::Reader& r) {
    // peek_kind looks at the next value without taking it, so skip_value is still needed to move
    // on.
    seen.push_back(r.peek_kind());
    r.skip_value();
  });
  kinds.finish();
  EXPECT_FALSE(kinds.failed());
  using K = base::json::Reader::Kind;
  EXPECT_EQ(seen, (std::vector<K>{K::Null, K::Bool, K::Number, K::String, K::Array, K::Object}));
}

TEST(JsonStrict, ReadUtf8File) {
  const auto dir = std::filesystem::temp_directory_path() / ("json_strict_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  {
    // Each stream is a temporary that closes at the end of its statement, so the bytes are written
    // out before the file is read back.
    std::ofstream(dir / "good.json", std::ios::binary) << "{\"名\": 1}";
    std::ofstream(dir / "bad.json", std::ios::binary) << "{\"\xC3\x28\": 1}";
  }
  auto good = base::json::read_utf8_file(dir / "good.json");
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, "{\"名\": 1}");
  auto bad = base::json::read_utf8_file(dir / "bad.json");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error(), "stream did not contain valid UTF-8");
  auto missing = base::json::read_utf8_file(dir / "missing.json");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "No such file or directory");
  EXPECT_FALSE(base::json::read_utf8_file(dir).ok());

  // Larger than any read chunk, with a character split across chunk borders.
  std::string large;
  while (large.size() < 300000) large += "卡牌x";
  // The repeated unit is 7 bytes, 3 + 3 + 1, so chunk borders at multiples of a power of two fall
  // at varying points inside it.
  std::ofstream(dir / "large.json", std::ios::binary) << large;
  auto read_large = base::json::read_utf8_file(dir / "large.json");
  ASSERT_TRUE(read_large.ok());
  EXPECT_EQ(*read_large, large);
  std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// Equal values of equal kinds (nlohmann's own == takes 1 and 1.0 as equal).
bool same_kinds(const nlohmann::json& a, const nlohmann::json& b) {
  // Kinds are compared here, while scalar values and sizes are left to the == check that the
  // caller makes as well. nlohmann keeps unsigned, signed and float numbers as separate types, so
  // 1 against 1.0 returns false.
  if (a.type() != b.type()) return false;
  if (a.is_array()) {
    for (size_t i = 0; i < a.size(); ++i)
      if (!same_kinds(a[i], b[i])) return false;
  } else if (a.is_object()) {
    for (auto it = a.begin(); it != a.end(); ++it)
      if (!same_kinds(it.value(), b.at(it.key()))) return false;
  }
  return true;
}

// Replies captured from real clients: every value must come out as a
// conforming parser reads it, numbers keeping their integer or float kind.
TEST(JsonStrict, CapturedRepliesReadLikeAConformingParser) {
  const std::filesystem::path root = VORLINK_REAL_FIXTURES_DIR;
  if (!std::filesystem::exists(root)) GTEST_SKIP() << "no captured replies at " << root;
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (entry.path().extension() != ".json") continue;
    auto text = base::json::read_utf8_file(entry.path());
    ASSERT_TRUE(text.ok()) << entry.path() << ": " << text.error();
    auto ours = base::json::parse<nlohmann::json>(*text);
    ASSERT_TRUE(ours.ok()) << entry.path() << ": " << ours.error();
    const auto reference = nlohmann::json::parse(*text);
    EXPECT_EQ(*ours, reference) << entry.path();
    EXPECT_TRUE(same_kinds(*ours, reference)) << entry.path();
    ++files;
  }
  // A directory that holds no JSON files must not count as a pass.
  EXPECT_GT(files, 0u);
}

}  // namespace

namespace {

// Damaged documents never read out of bounds and always say where they broke.
TEST(JsonStrict, DamagedDocumentsFailCleanly) {
  const std::string good =
      R"({"count": 12, "label": "\u00e9卡", "items": [{"name": "a", "ratio": -1.5e-3}], "ids": [1, -2],)"
      R"( "note": null, "zzz": {"k": [true, false, null, 0.5, "x\"y"]}, "rank": 4})";
  ASSERT_TRUE(parse<probe::Outer>(good).ok());
  // Characters with a role in JSON, plus the three bytes of 卡, which break UTF-8 when inserted
  // singly, and 0xFF, which never occurs in it.
  const std::string alphabet = "{}[],:\"\\ -0123456789.eEtrufalsn\xE5\x8D\xA1\xFF\n";
  uint32_t seed = 12345;
  auto next = [&] {
    // A fixed seed and wrapping 32-bit arithmetic give the same damage on each run. The shift
    // drops the low bits, which repeat with short periods in such a generator.
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xFFFFFF;
  };
  const std::regex suffix(".* at line \\d+ column \\d+");
  for (int round = 0; round < 4000; ++round) {
    std::string text = good;
    const int edits = 1 + static_cast<int>(next() % 3);
    for (int e = 0; e < edits; ++e) {
      // The + 1 allows a position just past the end, where an insert appends, and keeps the
      // modulus above zero when an earlier edit has emptied the text.
      const size_t at = next() % (text.size() + 1);
      switch (next() % 3) {
        case 0: text.insert(at, 1, alphabet[next() % alphabet.size()]); break;
        case 1: if (at < text.size()) text.erase(at, 1); break;
        default: text = text.substr(0, at); break;
      }
    }
    auto r = parse<probe::Outer>(text);
    // Damage may leave a valid Outer, so success is fine here; only the form of a failure is
    // checked.
    if (!r.ok()) {
      EXPECT_TRUE(std::regex_match(r.error(), suffix)) << r.error();
    }
    // As a plain document it is accepted exactly when a conforming parser accepts it.
    auto raw = parse<nlohmann::json>(text);
    const bool conforming = nlohmann::json::accept(text);
    ASSERT_EQ(raw.ok(), conforming) << text << "\n" << (raw.ok() ? "" : raw.error());
    if (raw.ok()) {
      EXPECT_EQ(*raw, nlohmann::json::parse(text));
    } else {
      EXPECT_TRUE(std::regex_match(raw.error(), suffix)) << raw.error();
    }
  }
}

}  // namespace
