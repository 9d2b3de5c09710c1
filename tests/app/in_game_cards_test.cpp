// The card helpers on their own: card rectangles from the configured
// regions, the luma test, badges and signatures.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/worker/in_game.h"
#include "matcher/database.h"

namespace {

using config::CardRegion;
using config::ScreenRect;

TEST(CardRect, DefaultRegionsLandOnTheCardsAtCommonScreenSizes) {
  const auto four = config::default_card_regions_4();
  // The first number places the card's centre relative to the middle of the screen, as a share of
  // the 16:9 width. At 1080p that is 960 - 0.205 x 1920 = 566.4, less half of the 298 px width,
  // giving x = 417. The top is 0.392 x 1080 = 423.
  const CardRegion three_left{"card1", -0.205f, 0.392f, 0.155f, 0.044f};
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    CardRegion region;
    int32_t w, h;
    ScreenRect expected;
  };
  // On the 3440 x 1440 screen the 16:9 width is 1440 x 16 / 9 = 2560, so the card is as wide as at
  // 1440p, and x moves by half the extra width: 294 + 440 = 734. Positions are pulled back by the
  // card's own size, as in 1920 - 298 = 1622 and 1080 - 48 = 1032. Sides have a floor of 16 px,
  // which wins even over a 1 x 1 screen.
  const Case cases[] = {
      {"1080p card 1 of 4", four[0], 1920, 1080, {221, 423, 298, 48}},
      {"1080p card 2 of 4", four[1], 1920, 1080, {614, 423, 298, 48}},
      {"1080p card 3 of 4", four[2], 1920, 1080, {1008, 423, 298, 48}},
      {"1080p card 4 of 4", four[3], 1920, 1080, {1401, 423, 298, 48}},
      {"1440p card 1 of 4", four[0], 2560, 1440, {294, 564, 397, 63}},
      {"1440p card 2 of 4", four[1], 2560, 1440, {819, 564, 397, 63}},
      {"1440p card 3 of 4", four[2], 2560, 1440, {1344, 564, 397, 63}},
      {"1440p card 4 of 4", four[3], 2560, 1440, {1869, 564, 397, 63}},
      {"1080p card 1 of 3", three_left, 1920, 1080, {417, 423, 298, 48}},
      // The 16:9 width comes from the height: a wide screen keeps the cards centred.
      {"ultra-wide", four[0], 3440, 1440, {734, 564, 397, 63}},
      {"tiny ratios give 16 px sides", {"t", 0.0f, 0.5f, 0.001f, 0.001f}, 1920, 1080, {952, 540, 16, 16}},
      {"past the right edge is pulled back", {"r", 0.6f, 0.1f, 0.155f, 0.044f}, 1920, 1080, {1622, 108, 298, 48}},
      {"past the bottom is pulled up", {"b", 0.0f, 0.99f, 0.155f, 0.044f}, 1920, 1080, {811, 1032, 298, 48}},
      {"past the left edge stops at 0", {"l", -0.9f, 0.392f, 0.155f, 0.044f}, 1920, 1080, {0, 423, 298, 48}},
      {"NaN position gives 0", {"n", nan, nan, 0.155f, 0.044f}, 1920, 1080, {0, 0, 298, 48}},
      {"NaN size gives 16", {"n", 0.0f, 0.392f, nan, nan}, 1920, 1080, {952, 423, 16, 16}},
      {"a card wider than the screen sits at 0", {"w", 0.0f, 0.0f, 2.0f, 0.044f}, 1920, 1080, {0, 0, 3840, 48}},
      {"a 1 x 1 screen", four[0], 1, 1, {0, 0, 16, 16}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::card_rect_from_region(c.region, c.w, c.h), c.expected) << c.what;
  }
}

// An image of `samples` sampled pixels: the even pixels are the given greys in
// order, every odd one is bright white, which the test must never count.
capture::CapturedImage sampled(const std::vector<uint8_t>& greys) {
  capture::CapturedImage image;
  image.width = static_cast<int32_t>(greys.size() * 2);
  image.height = 1;
  for (const uint8_t g : greys) {
    image.data.insert(image.data.end(), {g, g, g, 0});
    image.data.insert(image.data.end(), {255, 255, 255, 0});
  }
  return image;
}

// Puts the dark samples first, then the bright ones, and fills up with grey 120, which counts as
// neither. The default greys 94 and 151 lie just inside the dark and bright limits. The total caps
// the list, so dark and bright together should not exceed it.
std::vector<uint8_t> greys(int dark, int bright, int total, uint8_t dark_grey = 94, uint8_t bright_grey = 151) {
  std::vector<uint8_t> out;
  for (int i = 0; i < total; ++i) out.push_back(i < dark ? dark_grey : i < dark + bright ? bright_grey : 120);
  return out;
}

TEST(CardLike, DarkAndBrightSharesAreJudgedAtTheirEdges) {
  struct Case {
    const char* what;
    std::vector<uint8_t> samples;
    bool card_like;
  };
  // With 1000 samples one sample is 0.1 %, so neighbouring rows differ by a single sample around
  // each limit. Dark needs at least 35 %; bright has a lower and an upper limit, and 55 % itself
  // still passes. The all-black row has dark enough but fails for want of anything bright.
  const Case cases[] = {
      {"35 % dark, 10 % bright", greys(350, 100, 1000), true},
      {"34.9 % dark", greys(349, 100, 1000), false},
      {"0.3 % bright", greys(500, 3, 1000), true},
      {"0.2 % bright", greys(500, 2, 1000), false},
      {"55 % bright", greys(400, 550, 1000), true},
      {"55.1 % bright", greys(400, 551, 1000), false},
      // Luma 95 000 is not dark any more; 151 000 is bright, 150 xxx is not.
      {"grey 95 is not dark", greys(500, 100, 1000, 95), false},
      {"grey 150 is not bright", greys(500, 100, 1000, 94, 150), false},
      {"all black", greys(1000, 0, 1000, 0), false},
  };
  for (const Case& c : cases) EXPECT_EQ(app::is_card_like(sampled(c.samples)), c.card_like) << c.what;

  // Green weighs most: (0, 161, 0) has luma 94 507, dark; (0, 162, 0) 95 094.
  capture::CapturedImage green = sampled(greys(350, 100, 1000));
  for (size_t i = 0; i < 350; ++i) {
    // Samples are 8 bytes apart: every second pixel, at 4 bytes a pixel.
    uint8_t* p = green.data.data() + i * 8;
    p[0] = 0, p[1] = 161, p[2] = 0;
  }
  EXPECT_TRUE(app::is_card_like(green));
  // This is the green byte of the first sample; turning it non-dark leaves 349 of 1000.
  green.data[1] = 162;
  EXPECT_FALSE(app::is_card_like(green)) << "one dark sample fewer than 35 %";
}

TEST(CardLike, EmptyAndShortImagesAreNotCards) {
  EXPECT_FALSE(app::is_card_like(capture::CapturedImage{}));
  capture::CapturedImage no_height{std::vector<uint8_t>(16, 0), 4, 0};
  EXPECT_FALSE(app::is_card_like(no_height));
  // One pixel takes four bytes and only three are given, so the data length has to be checked
  // against the dimensions before any pixel is read.
  capture::CapturedImage short_data{std::vector<uint8_t>(3, 0), 1, 1};
  EXPECT_FALSE(app::is_card_like(short_data));
  // A 3 x 1 image is judged on pixels 0 and 2 only.
  capture::CapturedImage three{{10, 10, 10, 0, 10, 10, 10, 0, 200, 200, 200, 0}, 3, 1};
  // One sample of each is 50 % dark and 50 % bright, within both limits. Counting the middle pixel
  // would make it 67 % dark and 33 % bright.
  EXPECT_TRUE(app::is_card_like(three)) << "one dark and one bright sample";
  // Bytes 8 to 10 are the colour of pixel 2, the only bright sample.
  three.data[8] = three.data[9] = three.data[10] = 10;
  EXPECT_FALSE(app::is_card_like(three)) << "nothing bright";
}

// The database is loaded from the data files once and shared by the tests of this suite, which
// must therefore leave it unchanged.
class BadgesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto loaded = matcher::AugmentDatabase::load(std::string(VORLINK_SOURCE_DIR) + "/data/augments.json",
                                                 std::string(VORLINK_SOURCE_DIR) + "/data/stats.json");
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    db_ = new matcher::AugmentDatabase(std::move(loaded.value()));
  }
  static void TearDownTestSuite() {
    delete db_;
    // Cleared so that no dangling pointer stays behind if the suite is set up again in the same
    // process.
    db_ = nullptr;
  }
  static matcher::AugmentDatabase* db_;
};
matcher::AugmentDatabase* BadgesTest::db_ = nullptr;

TEST_F(BadgesTest, OneBadgePerMatchInCardOrderRaisedByTheOffset) {
  const std::vector<ScreenRect> rects{{221, 423, 298, 48}, {614, 423, 298, 48}, {1008, 423, 298, 48}};
  const matcher::MatchedAugment storm{"1000", "疾风骤雨", "prismatic", 1.0f};
  const matcher::MatchedAugment dance{"1028", "踢踏舞", "prismatic", 0.9f};
  // Matches pair with rectangles by index. The empty middle slot gives no badge but keeps its
  // place, so the second badge belongs to the third rectangle.
  const std::vector<std::optional<matcher::MatchedAugment>> matches{storm, std::nullopt, dance};
  const auto badges = app::build_badges("黑暗之女", rects, matches, {"攻速特效流"}, *db_, 1080, -0.06f);
  ASSERT_EQ(badges.size(), 2u);
  EXPECT_EQ(badges[0].rect, rects[0]);
  EXPECT_EQ(badges[0].y, 423 - 65) << "1080 x -0.06 = -64.8 rounds to -65";
  EXPECT_EQ(badges[0].recommendation, db_->lookup("黑暗之女", storm, {"攻速特效流"}));
  EXPECT_EQ(badges[1].rect, rects[2]);
  EXPECT_EQ(badges[1].recommendation.name, "踢踏舞");
  // The archetype handed to build_badges comes back in the tag with a star before it.
  EXPECT_EQ(badges[1].recommendation.archetype_tag, std::optional<std::string>("★攻速特效流"));

  // More matches than rectangles: only the pairs count.
  EXPECT_EQ(app::build_badges("黑暗之女", {rects[0]}, matches, {}, *db_, 1080, 0.0f).size(), 1u);
  // Half a pixel rounds away from zero.
  EXPECT_EQ(app::build_badges("", rects, matches, {}, *db_, 6, 0.25f)[0].y, 423 + 2);
  // 2 x -0.25 = -0.5 becomes -1, just as 6 x 0.25 = 1.5 becomes 2 in the line above.
  EXPECT_EQ(app::build_badges("", rects, matches, {}, *db_, 2, -0.25f)[0].y, 423 - 1);
}

TEST(MatchSignature, NamesPerSlotWithEmptyTextsForEmptySlots) {
  const std::vector<std::optional<matcher::MatchedAugment>> matches{
      matcher::MatchedAugment{"1", "尤里卡", "prismatic", 1.0f}, std::nullopt,
      matcher::MatchedAugment{"2", "踢踏舞", "prismatic", 0.6f}};
  // An empty slot keeps its position, so a card that gains or loses its match changes the
  // signature. Ids and scores play no part in it.
  EXPECT_EQ(app::match_signature(matches), (std::vector<std::string>{"尤里卡", "", "踢踏舞"}));
  EXPECT_TRUE(app::match_signature({}).empty());
}

}  // namespace
