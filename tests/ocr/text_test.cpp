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

}  // namespace
}  // namespace ocr
