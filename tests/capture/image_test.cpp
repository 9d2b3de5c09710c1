/*
 * Checks picture comparison and enhancement from capture/capture.h on images built in memory.
 * Small builders make rows of four-byte pixels, and change_cases gathers pairs of them into a
 * table that title_changed must answer alike in both argument orders. The enhancement tests go
 * from the grey value of one colour to the size, frame and pixel blocks of a whole result. The
 * last test only reaches the size check of capture_rect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "capture/capture.h"

namespace capture {
namespace {

struct Bgr {
  uint8_t b, g, r;
};

// Pixels are stored without row padding as b, g, r and a fourth byte of 0, so pixel i starts at i
// * 4. A zero width or height keeps the sizes but leaves the data empty.
CapturedImage filled(int32_t width, int32_t height, Bgr colour) {
  CapturedImage image;
  image.width = width;
  image.height = height;
  for (int32_t i = 0; i < width * height; ++i) {
    image.data.insert(image.data.end(), {colour.b, colour.g, colour.r, 0});
  }
  return image;
}

CapturedImage grey_row(const std::vector<uint8_t>& greys) {
  CapturedImage image = filled(static_cast<int32_t>(greys.size()), 1, {0, 0, 0});
  for (size_t i = 0; i < greys.size(); ++i) {
    // Only the three colour channels are set; the fourth byte stays 0.
    for (int c = 0; c < 3; ++c) image.data[i * 4 + c] = greys[i];
  }
  return image;
}

void set_pixel(CapturedImage& image, size_t index, Bgr colour) {
  image.data[index * 4 + 0] = colour.b;
  image.data[index * 4 + 1] = colour.g;
  image.data[index * 4 + 2] = colour.r;
}

struct ChangeCase {
  std::string name;
  CapturedImage a;
  CapturedImage b;
  float threshold;
  bool changed;
};

// Many dim pixels and `bright_in_one` pixels bright in a only; the grey step
// between 140 and 141 is where a pixel turns bright.
ChangeCase bright_case(const std::string& name, int bright_in_one, int bright_in_both, bool changed) {
  // Only even columns are compared, so 100 compared pixels need a row of 200 and go to index i *
  // 2.
  const int visited = 100;
  std::vector<uint8_t> a(visited * 2, 10), b(visited * 2, 10);
  for (int i = 0; i < bright_in_one; ++i) {
    a[i * 2] = 141;
    b[i * 2] = 140;
  }
  for (int i = bright_in_one; i < bright_in_one + bright_in_both; ++i) a[i * 2] = b[i * 2] = 200;
  // The huge threshold puts the mean difference out of reach, so a change can only come from the
  // bright pixels.
  return {name, grey_row(a), grey_row(b), 1e9f, changed};
}

std::vector<ChangeCase> change_cases() {
  std::vector<ChangeCase> cases;
  // Both hold four pixels and thus equally long data; only the sizes tell them apart.
  cases.push_back({"different widths", filled(2, 2, {}), filled(4, 1, {}), 1e9f, true});
  cases.push_back({"different heights", filled(2, 2, {}), filled(2, 3, {}), 1e9f, true});
  CapturedImage short_data = filled(2, 2, {});
  short_data.data.resize(8);
  cases.push_back({"different data lengths", filled(2, 2, {}), short_data, 1e9f, true});
  // A mean equal to the threshold counts as a change, so pictures without pixels must not be taken
  // as having a mean of 0.
  cases.push_back({"both empty", filled(5, 0, {}), filled(5, 0, {}), 0.0f, false});
  cases.push_back({"1x1 equal", filled(1, 1, {9, 9, 9}), filled(1, 1, {9, 9, 9}), 0.5f, false});
  cases.push_back({"1x1 black against white", filled(1, 1, {}), filled(1, 1, {255, 255, 255}),
                   255.0f, true});
  // 3x1: pixels 0 and 2 are compared, pixel 1 never.
  cases.push_back({"3x1 odd pixel ignored", grey_row({0, 0, 0}), grey_row({0, 255, 0}), 0.001f, false});
  // Two pixels are compared: (0 + 200) / 2 = 100 just reaches the threshold.
  cases.push_back({"3x1 last pixel seen", grey_row({0, 0, 0}), grey_row({0, 0, 200}), 100.0f, true});
  cases.push_back({"only odd pixels differ", grey_row({50, 0, 50, 0, 50, 0}),
                   grey_row({50, 255, 50, 255, 50, 255}), 0.001f, false});
  // Pixel 0 differs by 10 grey steps, pixel 2 by none: mean 5.
  cases.push_back({"mean equal to threshold", grey_row({10, 0, 0, 0}), grey_row({0, 0, 0, 0}), 5.0f, true});
  cases.push_back({"mean just below threshold", grey_row({10, 0, 0, 0}), grey_row({0, 0, 0, 0}), 5.01f,
                   false});
  // Luma is compared in whole thousands, rounded down: 897 is still 0, 1196 is 1.
  cases.push_back({"luma below one thousand", filled(1, 1, {0, 0, 3}), filled(1, 1, {}), 0.001f, false});
  cases.push_back({"luma of one thousand", filled(1, 1, {0, 0, 4}), filled(1, 1, {}), 1.0f, true});
  {
    // Blue weighs 114, red 299: 29 against 76 thousand.
    CapturedImage blue = filled(1, 1, {255, 0, 0});
    CapturedImage red = filled(1, 1, {0, 0, 255});
    // 255 * 114 = 29070 counts as 29 and 255 * 299 = 76245 as 76; the difference of 47 reaches
    // 47.0 but not 48.0.
    cases.push_back({"channel weights, at threshold", blue, red, 47.0f, true});
    cases.push_back({"channel weights, above threshold", blue, red, 48.0f, false});
  }
  cases.push_back(bright_case("24 bright in one only: too few", 24, 0, false));
  cases.push_back(bright_case("25 bright in one only", 25, 0, true));
  // 9 of the 30 pixels bright in either picture make 0.3, which is enough; 8 of 30 are not. As 9
  // one-sided pixels pass here, the minimum that 24 misses above is not a count of one-sided
  // pixels alone.
  cases.push_back(bright_case("ratio exactly 0.3", 9, 21, true));
  cases.push_back(bright_case("ratio below 0.3", 8, 22, false));
  cases.push_back(bright_case("bright in both is no change", 0, 60, false));
  return cases;
}

TEST(TitleChanged, FollowsTheRulesInBothDirections) {
  for (const auto& c : change_cases()) {
    EXPECT_EQ(title_changed(c.a, c.b, c.threshold), c.changed) << c.name;
    EXPECT_EQ(title_changed(c.b, c.a, c.threshold), c.changed) << c.name << " (swapped)";
  }
}

TEST(TitleChanged, SubtleAntialiasingStaysTheSameTitle) {
  // A title re-rendered with a few grey steps of noise is not a reroll.
  std::vector<uint8_t> a, b;
  for (int i = 0; i < 400; ++i) {
    const uint8_t base = (i / 7) % 3 == 0 ? 220 : 20;
    a.push_back(base);
    // Of the 200 compared pixels 40 are 3 steps brighter, a mean of 0.6 against 18. Both levels
    // stay on their side of the bright step, so no pixel turns bright.
    b.push_back(static_cast<uint8_t>(base + (i % 5 == 0 ? 3 : 0)));
  }
  EXPECT_FALSE(title_changed(grey_row(a), grey_row(b), 18.0f));
}

struct GreyCase {
  Bgr colour;
  uint8_t grey;
};

// The rows fit 255 - v with v = 128 + 2.2 * (Y - 125) clamped to 0..255, the fraction dropped
// last. For Y = 126, v is 130.2 and 124.8 becomes 124; rounding v first would give 125.
TEST(Enhance, GreyValuesOfTheContrastCurve) {
  const GreyCase cases[] = {
      {{0, 0, 0}, 255},       // black: v = -147, clamped, inverted: white
      {{255, 255, 255}, 0},   // white: v = 414, clamped, inverted: black
      {{125, 125, 125}, 127}, // the pivot: v = 128
      {{124, 124, 124}, 129}, {{126, 126, 126}, 124}, {{128, 128, 128}, 120},
      {{67, 67, 67}, 254},    {{184, 184, 184}, 0},
      {{0, 0, 255}, 234},     // pure red, Y = 76.245
      {{0, 255, 0}, 72},      // pure green, Y = 149.685
      {{255, 0, 0}, 255},     // pure blue, Y = 29.07
  };
  for (const auto& c : cases) {
    EXPECT_EQ(enhanced_grey(c.colour.b, c.colour.g, c.colour.r), c.grey)
        << int(c.colour.b) << "," << int(c.colour.g) << "," << int(c.colour.r);
  }
}

struct SizeCase {
  int32_t w, h, out_w, out_h;
};

TEST(Enhance, ScalesByThreeInsideATwentyPixelFrame) {
  // Each side is 3 * size + 2 * 20, so 298 x 48 gives 934 x 184, and a zero side leaves the 40 of
  // the frame.
  const SizeCase cases[] = {{1, 1, 43, 43}, {0, 0, 40, 40}, {5, 0, 55, 40},
                            {0, 7, 40, 61}, {2, 3, 46, 49}, {298, 48, 934, 184}};
  for (const auto& c : cases) {
    const CapturedImage out = upscale_2x_enhance(filled(c.w, c.h, {0, 0, 0}));
    EXPECT_EQ(out.width, c.out_w);
    EXPECT_EQ(out.height, c.out_h);
    EXPECT_EQ(out.data.size(), static_cast<size_t>(c.out_w) * c.out_h * 4);
  }
}

TEST(Enhance, EmptySourceGivesAnAllWhiteFrame) {
  for (auto [w, h] : {std::pair{0, 0}, std::pair{5, 0}, std::pair{0, 7}}) {
    const CapturedImage out = upscale_2x_enhance(filled(w, h, {}));
    for (uint8_t byte : out.data) ASSERT_EQ(byte, 255);
  }
}

// Reads the result pixel (x, y) as {b, g, r, fourth}.
std::vector<uint8_t> pixel(const CapturedImage& image, int x, int y) {
  // x and y are not checked and must lie inside the image.
  const auto* p = image.data.data() + (static_cast<size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

TEST(Enhance, EachSourcePixelBecomesAThreeByThreeBlock) {
  // 2 x 2 source: white, black / red, grey 125.
  CapturedImage source = filled(2, 2, {});
  set_pixel(source, 0, {255, 255, 255});
  set_pixel(source, 1, {0, 0, 0});
  set_pixel(source, 2, {0, 0, 255});
  set_pixel(source, 3, {125, 125, 125});
  const CapturedImage out = upscale_2x_enhance(source);
  ASSERT_EQ(out.width, 46);
  ASSERT_EQ(out.height, 46);

  // Indexed [row][column], with the values of the contrast curve: white 0, black 255, red 234,
  // grey 127.
  const uint8_t expected[2][2] = {{0, 255}, {234, 127}};
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      uint8_t g = 255;
      // The block covers 20 to 25 both ways; dividing by 3 maps 20..22 to source pixel 0 and
      // 23..25 to 1. The rest is frame.
      if (x >= 20 && x < 26 && y >= 20 && y < 26) g = expected[(y - 20) / 3][(x - 20) / 3];
      ASSERT_EQ(pixel(out, x, y), (std::vector<uint8_t>{g, g, g, 255})) << x << "," << y;
    }
  }
}

TEST(Enhance, SourceShorterThanItsSizeIsReadOnlyAsFarAsItGoes) {
  CapturedImage broken = filled(2, 2, {255, 255, 255});
  broken.data.resize(4);  // one pixel only
  const CapturedImage out = upscale_2x_enhance(broken);
  // The result's size follows from width and height, not from the data length: 2 * 3 + 40 = 46.
  ASSERT_EQ(out.width, 46);
  EXPECT_EQ(pixel(out, 20, 20), (std::vector<uint8_t>{0, 0, 0, 255}));
  // This point belongs to source pixel 1, the next to pixel 2. Neither has data, and both come out
  // white like the frame, where a white source pixel would give 0.
  EXPECT_EQ(pixel(out, 23, 20), (std::vector<uint8_t>{255, 255, 255, 255}));
  EXPECT_EQ(pixel(out, 20, 23), (std::vector<uint8_t>{255, 255, 255, 255}));
}

TEST(CaptureRect, RejectsEmptySizesWithoutTouchingTheScreen) {
  // No display is needed: the size check comes first.
  const config::ScreenRect rects[] = {{0, 0, 0, 10}, {0, 0, 10, 0}, {5, 5, 10, -3}, {0, 0, -1, -1}};
  for (const auto& rect : rects) {
    const auto result = capture_rect(rect);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "无效的截屏区域尺寸");
  }
}

}  // namespace
}  // namespace capture
