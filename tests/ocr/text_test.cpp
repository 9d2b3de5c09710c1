#include <gtest/gtest.h>

#include "ocr/ocr.h"

namespace ocr {
namespace {

TEST(TidyRecognizedText, JoinsLinesAndTrimsTheEnds) {
  struct Case {
    const char* raw;
    const char* tidy;
  } cases[] = {
      {"", ""},
      {"\n", ""},
      {"  \n \n", ""},
      {"暴击之力\n", "暴击之力"},
      {"暴击之力\n\n", "暴击之力"},
      {"  暴击 之力 \n", "暴击 之力"},           // blanks inside a line stay as read
      {"第一行\n第二行\n", "第一行 第二行"},
      {"第一行 \n\n  第二行", "第一行 第二行"},  // a break with blanks around it is one space
      {"a\tb\r\nc", "a\tb c"},
  };
  for (const auto& c : cases) EXPECT_EQ(tidy_recognized_text(c.raw), c.tidy) << c.raw;
}

TEST(GreyPixels, WeighsRedGreenAndBlueByLuma) {
  capture::CapturedImage image;
  image.width = 5;
  image.height = 1;
  // blue, green, red, unused
  image.data = {0, 0, 0, 9,  255, 255, 255, 9,  255, 0, 0, 0,  0, 255, 0, 0,  0, 0, 255, 0};
  // 29.07 and 76.245 round to 29 and 76; 149.685 rounds to 150.
  EXPECT_EQ(grey_pixels(image), (std::vector<uint8_t>{0, 255, 29, 150, 76}));
}

TEST(DarkOnLight, InvertsOnlyMostlyDarkImages) {
  struct Case {
    std::vector<uint8_t> grey, result;
  } cases[] = {
      {{}, {}},
      {{0, 0, 0, 255}, {255, 255, 255, 0}},      // light text on a dark card
      {{255, 255, 255, 0}, {255, 255, 255, 0}},  // already dark on light
      {{127, 128}, {127, 128}},                  // mean exactly half: kept
      {{127, 127}, {128, 128}},
  };
  for (const auto& c : cases) EXPECT_EQ(dark_on_light(c.grey), c.result);
}

GreyImage grey_of(const capture::CapturedImage& image) {
  return {grey_pixels(image), image.width, image.height};
}

capture::CapturedImage pattern(int width, int height) {
  capture::CapturedImage image;
  image.width = width;
  image.height = height;
  for (int i = 0; i < width * height; ++i) {
    const auto v = static_cast<uint8_t>(i * 37 % 256);
    image.data.insert(image.data.end(), {v, v, v, 0});
  }
  return image;
}

TEST(Unreplicate3x, UndoesExactlyWhatTheEnhancementMakes) {
  const capture::CapturedImage source = pattern(7, 5);
  const capture::CapturedImage enhanced = capture::upscale_2x_enhance(source);
  const auto small = unreplicate_3x(enhanced);
  ASSERT_TRUE(small.has_value());
  EXPECT_EQ(small->width, 7);
  EXPECT_EQ(small->height, 5);
  // Each pixel is its block's grey, read without making the enlarged grey picture.
  const GreyImage full = grey_of(enhanced);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 7; ++x) {
      EXPECT_EQ(small->pixels[static_cast<size_t>(y) * 7 + x],
                full.pixels[static_cast<size_t>(20 + 3 * y) * full.width + 20 + 3 * x]);
    }
  }
  EXPECT_TRUE(unreplicate_3x(capture::upscale_2x_enhance(pattern(1, 1))).has_value());

  struct Case {
    const char* name;
    capture::CapturedImage image;
  };
  std::vector<Case> not_replicated;
  capture::CapturedImage block_broken = enhanced;
  block_broken.data[(static_cast<size_t>(22) * enhanced.width + 24) * 4] ^= 1;  // inside block (1, 0)
  not_replicated.push_back({"one pixel of a block differs", block_broken});
  capture::CapturedImage frame_broken = enhanced;
  frame_broken.data[(static_cast<size_t>(5) * enhanced.width + 50) * 4 + 2] = 0;
  not_replicated.push_back({"a frame pixel differs", frame_broken});
  not_replicated.push_back({"only the frame", capture::upscale_2x_enhance(capture::CapturedImage{})});
  not_replicated.push_back({"a plain capture", pattern(61, 55)});
  capture::CapturedImage short_data = enhanced;
  short_data.data.pop_back();
  not_replicated.push_back({"data shorter than its size", short_data});
  for (const auto& c : not_replicated) EXPECT_FALSE(unreplicate_3x(c.image).has_value()) << c.name;
}

TEST(InkLineHeight, IsTheTallestRunOfInkedRows) {
  struct Case {
    const char* name;
    std::vector<int> inked_rows;  // rows with a dark pixel in every column
    int height;
  } cases[] = {
      {"blank", {}, 0},
      {"one line", {2, 3, 4, 5}, 4},
      {"two lines: the taller counts", {1, 2, 3, 6, 7, 8, 9, 10}, 5},
      {"a single row", {7}, 1},
  };
  for (const auto& c : cases) {
    GreyImage image{std::vector<uint8_t>(400 * 12, 255), 400, 12};
    for (int row : c.inked_rows) std::fill_n(image.pixels.begin() + row * 400, 400, 0);
    EXPECT_EQ(ink_line_height(image), c.height) << c.name;
  }
  GreyImage speck{std::vector<uint8_t>(400 * 12, 255), 400, 12};
  speck.pixels[5 * 400 + 10] = 0;  // one dark pixel in a 400-pixel row is noise, not text
  EXPECT_EQ(ink_line_height(speck), 0);
}

TEST(SingleLineInk, BoundsTheOneLineOfTextOrNothing) {
  struct Band {
    int top, bottom, left, right;  // rows and columns filled with ink, bottom and right exclusive
  };
  struct Case {
    const char* name;
    std::vector<Band> ink;
    std::optional<InkBox> box;
  } cases[] = {
      {"blank", {}, std::nullopt},
      {"one line", {{4, 14, 30, 90}}, InkBox{30, 4, 60, 10}},
      {"glyphs of unequal widths and heights", {{4, 14, 30, 50}, {6, 12, 60, 95}}, InkBox{30, 4, 65, 10}},
      {"a blank row between a glyph's strokes", {{4, 8, 30, 90}, {9, 14, 30, 90}}, InkBox{30, 4, 60, 10}},
      {"a speck under the line", {{4, 14, 30, 90}, {20, 22, 40, 60}}, InkBox{30, 4, 60, 10}},
      {"two lines", {{2, 10, 10, 110}, {14, 22, 10, 80}}, std::nullopt},
      {"a bar: far wider than tall", {{10, 14, 5, 115}}, std::nullopt},
  };
  for (const auto& c : cases) {
    GreyImage image{std::vector<uint8_t>(120 * 24, 250), 120, 24};
    for (const Band& b : c.ink) {
      for (int y = b.top; y < b.bottom; ++y) {
        std::fill(image.pixels.begin() + y * 120 + b.left, image.pixels.begin() + y * 120 + b.right, 10);
      }
    }
    EXPECT_EQ(single_line_ink(image), c.box) << c.name;
  }
}

TEST(PrepareLine, ScalesTheInkIntoALightPictureOfTheAskedHeight) {
  GreyImage image{std::vector<uint8_t>(200 * 40, 255), 200, 40};
  for (int y = 10; y < 26; ++y) std::fill_n(image.pixels.begin() + y * 200 + 50, 64, 0);
  const InkBox ink{50, 10, 64, 16};
  const GreyImage line = prepare_line(image, ink, 32, 48);
  EXPECT_EQ(line.height, 48);
  EXPECT_EQ(line.width, 128 + 2 * 8);  // twice as wide, and the margin above at both sides
  EXPECT_EQ(ink_line_height(line), 32);
  EXPECT_EQ(single_line_ink(line), (InkBox{8, 8, 128, 32}));
  EXPECT_EQ(line.pixels.front(), 255);
  EXPECT_EQ(line.pixels.back(), 255);
  // Ink already of the asked height is copied as it is.
  const GreyImage same = prepare_line(image, ink, 16, 48);
  EXPECT_EQ(same.height, 48);
  EXPECT_EQ(same.width, 64 + 2 * 16);
  EXPECT_EQ(single_line_ink(same), (InkBox{16, 16, 64, 16}));
  // Thin ink is enlarged at most four times.
  const GreyImage thin = prepare_line(image, InkBox{50, 10, 64, 4}, 32, 48);
  EXPECT_EQ(thin.height, 48);
  EXPECT_EQ(single_line_ink(thin)->height, 16);
}

TEST(Resample, ShrinksByAreaMeansAndEnlargesSmoothly) {
  const GreyImage image{{0, 255, 0, 255,
                         0, 255, 0, 255},
                        4, 2};
  EXPECT_EQ(resample(image, 0.5), (GreyImage{{128, 128}, 2, 1}));
  const GreyImage twice = resample(GreyImage{{0, 200}, 2, 1}, 2.0);
  EXPECT_EQ(twice.width, 4);
  EXPECT_EQ(twice.height, 2);
  EXPECT_EQ(twice.pixels, (std::vector<uint8_t>{0, 50, 150, 200, 0, 50, 150, 200}));
  EXPECT_EQ(resample(GreyImage{{9}, 1, 1}, 0.1), (GreyImage{{9}, 1, 1}));  // never below 1 x 1
}

TEST(PrepareForRecognition, GivesOneLineOfTheAskedHeightDarkOnLightInAMargin) {
  // Light text rows on a dark card, enlarged by the enhancement.
  capture::CapturedImage card;
  card.width = 120;
  card.height = 30;
  card.data.assign(static_cast<size_t>(120) * 30 * 4, 20);
  for (int y = 10; y < 22; ++y) {
    for (int x = 10; x < 110; ++x) std::fill_n(card.data.begin() + (static_cast<size_t>(y) * 120 + x) * 4, 3, 240);
  }
  for (const auto& image : {card, capture::upscale_2x_enhance(card)}) {
    const GreyImage prepared = prepare_for_recognition(image, 24);
    const int32_t line = ink_line_height(prepared);
    EXPECT_NEAR(line, 24, 1);
    // Dark text on light: the corner is the margin.
    EXPECT_EQ(prepared.pixels[0], 255);
  }
  // A stroke one row thin is enlarged at most four times, not to the line height.
  GreyImage one_row{std::vector<uint8_t>(100 * 5, 255), 100, 5};
  std::fill_n(one_row.pixels.begin() + 2 * 100, 100, 0);
  EXPECT_EQ(ink_line_height(prepare_for_recognition(one_row, 24)), 4);
  // Without ink only the margin is added.
  EXPECT_EQ(prepare_for_recognition(GreyImage{std::vector<uint8_t>(100 * 5, 255), 100, 5}, 24).width, 100 + 2 * 12);
}

}  // namespace
}  // namespace ocr
