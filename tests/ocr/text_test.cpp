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

TEST(IsReplicated3x, RecognisesExactlyWhatTheEnhancementMakes) {
  const GreyImage enhanced = grey_of(capture::upscale_2x_enhance(pattern(7, 5)));
  EXPECT_TRUE(is_replicated_3x(enhanced));
  EXPECT_TRUE(is_replicated_3x(grey_of(capture::upscale_2x_enhance(pattern(1, 1)))));

  struct Case {
    const char* name;
    GreyImage image;
  };
  std::vector<Case> not_replicated;
  GreyImage block_broken = enhanced;
  block_broken.pixels[static_cast<size_t>(22) * enhanced.width + 24] ^= 1;  // inside block (1, 0)
  not_replicated.push_back({"one pixel of a block differs", block_broken});
  GreyImage frame_broken = enhanced;
  frame_broken.pixels[static_cast<size_t>(5) * enhanced.width + 50] = 0;
  not_replicated.push_back({"a frame pixel differs", frame_broken});
  not_replicated.push_back({"only the frame", grey_of(capture::upscale_2x_enhance(capture::CapturedImage{}))});
  not_replicated.push_back({"a plain capture", grey_of(pattern(61, 55))});
  GreyImage short_data = enhanced;
  short_data.pixels.pop_back();
  not_replicated.push_back({"data shorter than its size", short_data});
  for (const auto& c : not_replicated) EXPECT_FALSE(is_replicated_3x(c.image)) << c.name;
}

TEST(Halve, AveragesTwoByTwoBlocksAndDropsAnOddEdge) {
  const GreyImage image{{0, 255, 10, 11, 99,
                         255, 0, 12, 13, 99,
                         99, 99, 99, 99, 99},
                        5, 3};
  // (0 + 255 + 255 + 0) / 4 = 127.5 rounds up; (10 + 11 + 12 + 13) / 4 = 11.5 too.
  EXPECT_EQ(halve(image), (GreyImage{{128, 12}, 2, 1}));
  EXPECT_EQ(halve(GreyImage{{7}, 1, 1}), (GreyImage{{}, 0, 0}));
}

}  // namespace
}  // namespace ocr
