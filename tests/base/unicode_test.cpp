#include "base/unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace base {
namespace {

TEST(Utf8, DecodeAndEncodeRoundTrip) {
  const std::string text = "a\xC3\xA9\xE6\x8A\x80\xF0\x9F\x98\x80";  // a é 技 😀
  EXPECT_EQ(utf8_decode(text), (std::u32string{U'a', U'\u00E9', U'\u6280', U'\U0001F600'}));
  EXPECT_EQ(utf8_encode(utf8_decode(text)), text);
  EXPECT_TRUE(is_valid_utf8(text));
  EXPECT_EQ(count_scalars(text), 4u);
}

TEST(Utf8, InvalidSequencesBecomeReplacementPerByte) {
  struct Case {
    std::string bytes;
    std::u32string decoded;
  };
  const Case cases[] = {
      {"\xFF", U"\uFFFD"},
      {"\xC0\xAF", U"\uFFFD\uFFFD"},              // overlong
      {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},    // surrogate
      {"\xE6\x8A", U"\uFFFD\uFFFD"},              // truncated
      {"\xF4\x90\x80\x80", U"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"a\x80" "b", U"a\uFFFDb"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_decode(c.bytes), c.decoded) << c.bytes.size();
    EXPECT_FALSE(is_valid_utf8(c.bytes));
    EXPECT_EQ(count_scalars(c.bytes), c.decoded.size());
  }
  EXPECT_TRUE(is_valid_utf8("\xEF\xBF\xBD"));  // a real U+FFFD is fine
  EXPECT_TRUE(is_valid_utf8(""));
}

TEST(Utf8, EncodeReplacesNonScalars) {
  EXPECT_EQ(utf8_encode(std::u32string{0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(UnicodeProperties, Table) {
  struct Case {
    char32_t c;
    bool white, alpha, numeric;
  };
  const Case cases[] = {
      {U' ', true, false, false},       {U'\t', true, false, false},
      {0x85, true, false, false},       {0xA0, true, false, false},
      {0x3000, true, false, false},     {0x2028, true, false, false},
      {0x200B, false, false, false},    // zero width space is not White_Space
      {U'a', false, true, false},       {U'Z', false, true, false},
      {U'5', false, false, true},       {0x0663, false, false, true},  // Arabic-Indic three
      {0x2168, false, true, true},      // Roman numeral nine: Nl and Alphabetic
      {0x00B2, false, false, true},     // superscript two: No
      {0x2460, false, false, true},     // circled one: No
      {0xFF15, false, false, true},     // full-width five
      {0x4E00, false, true, false},     {0x9FFF, false, true, false},
      {0x3400, false, true, false},     // extension A is Alphabetic too
      {0x3002, false, false, false},    // 。
      {0xFF01, false, false, false},    // ！
      {0x2605, false, false, false},    // ★
      {U'%', false, false, false},      {U'+', false, false, false},
      {0x0345, false, true, false},     // combining ypogegrammeni is Alphabetic
      {0x00E9, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<unsigned>(c.c));
    EXPECT_EQ(is_white_space(c.c), c.white);
    EXPECT_EQ(is_alphabetic(c.c), c.alpha);
    EXPECT_EQ(is_numeric(c.c), c.numeric);
    EXPECT_EQ(is_alphanumeric(c.c), c.alpha || c.numeric);
  }
}

TEST(ToLower, FullMappingsAndFinalSigma) {
  struct Case {
    std::u32string in, out;
  };
  const Case cases[] = {
      {U"ABC xyz", U"abc xyz"},
      {U"\u0130", U"i\u0307"},                  // multi-character mapping
      {U"\u00C9COLE", U"\u00E9cole"},
      {U"\u1E9E", U"\u00DF"},                   // capital sharp s
      {U"\u2168", U"\u2178"},                   // Roman numerals have case
      {U"\uFF21", U"\uFF41"},                   // full-width A
      {U"\u039F\u0394\u03A3", U"\u03BF\u03B4\u03C2"},      // final sigma
      {U"\u03A3", U"\u03C3"},                   // alone: not final
      {U"\u03A3A", U"\u03C3a"},                 // word start
      {U"A\u03A3B", U"a\u03C3b"},               // inside a word
      {U"A\u03A3 B", U"a\u03C2 b"},             // end of a word before a space
      {U"A'\u03A3'", U"a'\u03C2'"},             // case-ignorable around it
      {U"\u6280\u80FD", U"\u6280\u80FD"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower(c.in), c.out) << utf8_encode(c.in);
  }
  EXPECT_EQ(to_lower(std::string_view("\xC4\xB0X")), "i\xCC\x87x");
}

TEST(Trim, UnicodeWhiteSpaceOnBothEnds) {
  struct Case {
    std::string in, out;
  };
  const Case cases[] = {
      {"", ""},
      {"   ", ""},
      {"  a b  ", "a b"},
      {"\xE3\x80\x80\xE6\x8A\x80\xE3\x80\x80", "\xE6\x8A\x80"},  // ideographic spaces
      {"\xC2\xA0x\t\r\n", "x"},
      {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"},  // zero width space stays
  };
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace base
