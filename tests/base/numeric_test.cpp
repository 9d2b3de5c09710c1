/*
 * Checks conversions from floating point to integers, rounding, and number formatting. There are
 * two shortest-text styles: format_f32 and format_f64 keep a fraction or an exponent, while
 * display_f32 and display_f64 write plain digits. fixed instead takes a set number of decimals.
 * The last test reads random formatted floats back.
 */
#include "base/numeric.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>

TEST(Numeric, SaturatingConversions) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case { float in; int32_t i32; uint32_t u32; };
  // The fraction is cut towards zero, NaN gives 0 and values out of range stop at the nearest
  // limit, where a plain cast would be undefined. 2147483520 is the largest float below 2^31, so
  // it must pass unclamped.
  const Case cases[] = {
      {0.0f, 0, 0},           {1.9f, 1, 1},
      {-1.9f, -1, 0},         {nan, 0, 0},
      {inf, INT32_MAX, UINT32_MAX}, {-inf, INT32_MIN, 0},
      {3e9f, INT32_MAX, 3000000000u}, {-3e9f, INT32_MIN, 0},
      {5e9f, INT32_MAX, UINT32_MAX},  {2147483520.0f, 2147483520, 2147483520u},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::f32_to_i32(c.in), c.i32) << c.in;
    EXPECT_EQ(base::f32_to_u32(c.in), c.u32) << c.in;
  }
  EXPECT_EQ(base::f64_to_i32(2147483647.9), INT32_MAX);
  EXPECT_EQ(base::f64_to_i64(1e300), INT64_MAX);
  EXPECT_EQ(base::f64_to_u64(-1.0), 0u);
}

TEST(Numeric, RoundsHalvesAwayFromZero) {
  struct Case { float in, out; };
  // 2.5 and -2.5 tell this from rounding halves to even, which would give 2 and -2.
  for (auto c : {Case{0.5f, 1.0f}, Case{-0.5f, -1.0f}, Case{1.5f, 2.0f}, Case{2.5f, 3.0f},
                 Case{-2.5f, -3.0f}, Case{2.4999f, 2.0f}}) {
    EXPECT_EQ(base::round_half_away(c.in), c.out) << c.in;
  }
}

TEST(Numeric, FormatsShortestF32WithFraction) {
  struct Case { float in; const char* text; };
  const Case cases[] = {
      {1.0f, "1.0"},        {0.392f, "0.392"},     {-0.3075f, "-0.3075"},
      {0.1f, "0.1"},        {100.0f, "100.0"},     {52.3f, "52.3"},
      {0.0f, "0.0"},        {-0.0f, "-0.0"},       {1e20f, "1e20"},
      {1.5e-7f, "1.5e-7"},  {0.000001f, "0.000001"}, {1234567.0f, "1234567.0"},
      {16777216.0f, "16777216.0"}, {3.4028235e38f, "3.4028235e38"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::format_f32(c.in), c.text);
  // The display form adds no .0 and writes 1e20 and 1.5e-7 out in full digits.
  EXPECT_EQ(base::display_f32(1.0f), "1");
  EXPECT_EQ(base::display_f32(0.5f), "0.5");
  EXPECT_EQ(base::display_f32(1e20f), "100000000000000000000");
  EXPECT_EQ(base::display_f32(1.5e-7f), "0.00000015");
  EXPECT_EQ(base::fixed(52.25, 1), "52.2");
  EXPECT_EQ(base::fixed(0.35, 1), "0.3");  // 0.35 is stored just below the half
}

// Of two shortest texts exactly equally close to the value, the JSON form keeps
// the even last digit and the display form the larger one.
TEST(Numeric, TiesBetweenTwoShortestTexts) {
  struct Case { float in; const char* json; const char* display; };
  // Near 1604895.25 floats are 0.125 apart, so the texts ending in .2 and .3 both read back as the
  // same float, and each is 0.05 away.
  const Case cases[] = {
      {1604895.25f, "1604895.2", "1604895.3"},
      {-403270.625f, "-403270.62", "-403270.63"},
      {2430344.25f, "2430344.2", "2430344.3"},
      {0.3f, "0.3", "0.3"},  // no tie
  };
  for (const auto& c : cases) {
    EXPECT_EQ(base::format_f32(c.in), c.json);
    EXPECT_EQ(base::display_f32(c.in), c.display);
  }
  EXPECT_EQ(base::format_f64(-150090195269224.125), "-150090195269224.12");
  EXPECT_EQ(base::display_f64(-150090195269224.125), "-150090195269224.13");
  EXPECT_EQ(base::display_f64(5e-324), "0." + std::string(323, '0') + "5");
}

TEST(Numeric, FixedDecimalsRoundTheBinaryValueAndNameNonFiniteValues) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case { double in; int decimals; const char* text; };
  // 52.25 and 2.5 are exact halves in binary and go to the even digit. A negative value that
  // rounds to zero keeps its sign, but NaN loses it.
  const Case cases[] = {
      {52.25, 1, "52.2"}, {0.35, 1, "0.3"}, {2.5, 0, "2"}, {-0.04, 1, "-0.0"},
      {nan, 1, "NaN"},    {-nan, 1, "NaN"}, {inf, 1, "inf"}, {-inf, 2, "-inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(base::fixed(c.in, c.decimals), c.text) << c.in;
}

TEST(Numeric, FormattedF32ReadsBackExactly) {
  std::mt19937 gen(12345);
  // The default range covers all 32 bits, so the patterns can be subnormal or huge floats as well
  // as NaN and infinity, which are skipped below.
  std::uniform_int_distribution<uint32_t> bits;
  for (int i = 0; i < 20000; ++i) {
    uint32_t raw = bits(gen);
    float value;
    std::memcpy(&value, &raw, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = base::format_f32(value);
    EXPECT_EQ(std::strtof(text.c_str(), nullptr), value) << text;
    EXPECT_EQ(std::strtof(base::display_f32(value).c_str(), nullptr), value);
  }
}
