/*
 * Checks the text that JsonWriter builds from chained calls, in its pretty and compact layouts,
 * and how json_quote escapes strings. Each call returns the writer; inside an object a key call
 * comes before each value, and begin and end calls are paired.
 */
#include "base/json_writer.h"

#include <gtest/gtest.h>

#include <limits>

TEST(JsonWriter, PrettyLayoutMatchesTheSettingsFileStyle) {
  base::JsonWriter w(base::JsonWriter::Style::Pretty);
  w.begin_object();
  w.key("poll_idle_ms").unsigned_integer(1500);
  w.key("hud_scale").f32(1.0f);
  // An empty array stays on one line as [] even in the pretty layout.
  w.key("bench_wishlist_ids").begin_array().end_array();
  w.key("test_mode_champion").null();
  w.key("card_regions").begin_array();
  w.begin_object().key("name").string("card1").key("dx_ratio").f32(-0.3075f).end_object();
  w.end_array();
  w.end_object();
  EXPECT_EQ(w.str(),
            "{\n"
            "  \"poll_idle_ms\": 1500,\n"
            "  \"hud_scale\": 1.0,\n"
            "  \"bench_wishlist_ids\": [],\n"
            "  \"test_mode_champion\": null,\n"
            "  \"card_regions\": [\n"
            "    {\n"
            "      \"name\": \"card1\",\n"
            "      \"dx_ratio\": -0.3075\n"
            "    }\n"
            "  ]\n"
            "}");
}

TEST(JsonWriter, CompactFormAndNonFiniteNumbers) {
  base::JsonWriter w;
  // NaN and infinity come out as null, since JSON has no form for them, and raw inserts its text
  // unquoted.
  w.begin_object()
      .key("a").begin_array().integer(-1).f32(0.392f).f32(std::numeric_limits<float>::quiet_NaN()).end_array()
      .key("b").boolean(true)
      .key("c").raw("{\"x\":1}")
      .key("d").f64(std::numeric_limits<double>::infinity())
      .end_object();
  EXPECT_EQ(w.str(), R"({"a":[-1,0.392,null],"b":true,"c":{"x":1},"d":null})");
}

TEST(JsonWriter, EscapesAndRepairsStrings) {
  struct Case { std::string in, out; };
  // Each byte that cannot be decoded becomes its own U+FFFD, so the two-byte stump yields two. The
  // literals are split before "byte" because its b would be read as another hex digit.
  const Case cases[] = {
      {"疾风骤雨", "\"疾风骤雨\""},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"line\nnext\ttab\r", R"("line\nnext\ttab\r")"},
      {std::string("\x01\x1f", 2), R"("\u0001\u001f")"},
      {"bad\xff" "byte", "\"bad\xEF\xBF\xBD" "byte\""},
      {"\xE4\xB8", "\"\xEF\xBF\xBD\xEF\xBF\xBD\""},   // cut-off sequence
      {"\xED\xA0\x80", "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\""},  // surrogate
  };
  for (const auto& c : cases) EXPECT_EQ(base::json_quote(c.in), c.out);
}
