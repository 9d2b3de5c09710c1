/*
 * Pins down what one_line returns for text that may hold line breaks, control characters or
 * ill-formed UTF-8. A table gives the exact output for chosen inputs, while a sweep over every
 * byte value checks a property of the result instead. Both also validate the output with
 * base/unicode.h, so a result that is not UTF-8 fails too.
 */
#include "base/one_line.h"

#include <gtest/gtest.h>

#include <string>

#include "base/unicode.h"

namespace base {
namespace {

TEST(OneLine, KeepsTextAndBlanksEveryLineBreaker) {
  using namespace std::string_literals;
  struct Case {
    const char* name;
    std::string in;
    std::string want;
  };
  // Literals are split after some hex escapes, as in "a\x7F" "b", because \x would take the b as
  // one more hex digit. The NUL case needs the s suffix: a plain literal would end at the NUL.
  const Case cases[] = {
      {"plain ASCII", "[对局开始] 模式=KIWI 英雄=Ahri", "[对局开始] 模式=KIWI 英雄=Ahri"},
      {"empty", "", ""},
      {"forged line", "KIWI\n[1799999999] FORGED line", "KIWI [1799999999] FORGED line"},
      {"CR LF and bare CR", "a\r\nb\rc", "a  b c"},
      {"several lines", "1\n2\n\n3\n", "1 2  3 "},
      {"tab and vertical controls", "a\tb\vc\fd", "a b c d"},
      {"NUL inside", "a\0b"s, "a b"},
      {"ESC of a terminal colour", "\x1b[31mred", " [31mred"},
      {"DEL", "a\x7F" "b", "a b"},
      {"C1: NEL and CSI as UTF-8", "a\xC2\x85" "b\xC2\x9B" "c", "a b c"},
      {"U+00A0 is not C1", "a\xC2\xA0" "b", "a\xC2\xA0" "b"},
      {"line and paragraph separators", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c", "a b c"},
      {"U+2027 beside them stays", "a\xE2\x80\xA7" "b", "a\xE2\x80\xA7" "b"},
      {"CJK, emoji and U+FFFD kept", "技\xF0\x9F\x98\x80\xEF\xBF\xBD", "技\xF0\x9F\x98\x80\xEF\xBF\xBD"},
      {"lone C1 byte is ill-formed", "a\x85" "b", "a\xEF\xBF\xBD" "b"},
      {"lone byte FF", "\xFF\n", "\xEF\xBF\xBD "},
      {"truncated sequence then a line feed", "\xE6\x8A\n[1] x", "\xEF\xBF\xBD [1] x"},
      {"surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong line feed", "\xC0\x8A", "\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    const std::string out = one_line(c.in);
    EXPECT_EQ(out, c.want) << c.name;
    EXPECT_TRUE(is_valid_utf8(out)) << c.name;
  }
}

TEST(OneLine, NoByteOfTheResultCanBreakALine) {
  // Every byte value, alone and behind a UTF-8 lead byte.
  std::string every;
  // For b = 0x85 this appends 85 C2 85: an ill-formed lone byte, then a well-formed U+0085.
  for (int b = 0; b < 256; ++b) {
    every += static_cast<char>(b);
    every += "\xC2";
    every += static_cast<char>(b);
  }
  const std::string out = one_line(every);
  ASSERT_TRUE(is_valid_utf8(out));
  for (const char32_t c : utf8_decode(out)) {
    EXPECT_FALSE(c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029) << static_cast<uint32_t>(c);
  }
}

}  // namespace
}  // namespace base
