/*
 * Checks the display list that paint() builds from an overlay state and a screen size, without
 * drawing a pixel. Tests fill a state through the apply_ functions, paint it, and pick out the
 * operations of one type to compare boxes, colours, fonts and texts. Whole layouts are compared as
 * text with golden files, while the smaller tests pin down single rules such as scaling, rounding,
 * clamping and fallback texts. Most geometry is checked at 1080 lines, where the scale is 1 and
 * the numbers are the unscaled lengths.
 */
#include "overlay/paint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "overlay/overlay_fixtures.h"

namespace overlay {
namespace {

using fixtures::badge;
using fixtures::guide;
using fixtures::rank_row;

// Copies the operations of one type and keeps their painting order, so index 0 is the one drawn
// first and back() the one drawn last.
template <class Op>
std::vector<Op> ops_of(const DisplayList& list) {
  std::vector<Op> out;
  for (const auto& op : list.ops) {
    if (const Op* item = std::get_if<Op>(&op)) out.push_back(*item);
  }
  return out;
}

std::vector<std::string> texts_of(const DisplayList& list) {
  std::vector<std::string> out;
  for (const auto& text : ops_of<TextLine>(list)) out.push_back(text.text);
  return out;
}

// Compares with tests/data/overlay/NAME.txt; VORLINK_UPDATE_GOLDENS=1 rewrites it.
void expect_golden(const std::string& name, const DisplayList& list) {
  const std::string path = std::string(VORLINK_TEST_DATA_DIR) + "/overlay/" + name + ".txt";
  const std::string actual = to_text(list);
  // Any value of the variable counts, even 0. The test then writes the file and returns without
  // comparing anything.
  if (std::getenv("VORLINK_UPDATE_GOLDENS")) {
    // Binary mode here and when reading keeps line ends unchanged, so the comparison is byte for
    // byte on every platform.
    std::ofstream(path, std::ios::binary) << actual;
    return;
  }
  std::ifstream file(path, std::ios::binary);
  // ASSERT leaves only this helper; the calling test goes on after it.
  ASSERT_TRUE(file) << "missing golden file " << path;
  std::stringstream expected;
  expected << file.rdbuf();
  EXPECT_EQ(expected.str(), actual) << "display list differs from " << path;
}

// The title is the hero's name, which badges from source 0 repeat in their second line.
OverlayState badges_state(std::vector<BadgeItem> badges, bool four = false,
                          std::optional<matcher::HeroBuildInfo> build = std::nullopt) {
  OverlayState state;
  apply_show_badges(state, "疾风剑豪", four, std::move(badges), std::move(build));
  return state;
}

TEST(PaintScale, FollowsScreenHeightWithinLimits) {
  struct Case {
    int32_t height;
    float scale;
    int32_t bold;
    int32_t normal;
  };
  const Case cases[] = {
      {1080, 1.0f, 25, 19}, {720, 0.85f, 21, 16}, {2160, 2.0f, 50, 38},
      {4320, 2.2f, 55, 42}, {1440, 1440.0f / 1080.0f, 33, 25}, {0, 0.85f, 21, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(scale_for_height(c.height), c.scale);
    OverlayState state;
    // A single calibration frame yields exactly one text, in the bold font.
    apply_show_calibration(state, {{"card1", ScreenRect{10, 10, 100, 40}}});
    const auto texts = ops_of<TextLine>(paint(state, Size{1920, c.height}));
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].font, (Font{c.bold, 700}));
    // This replaces the calibration. The list's title comes first, so back() is the hero row in
    // the normal font.
    apply_show_champ_select(state, {rank_row("亚索", 50.0f, 1)});
    EXPECT_EQ(ops_of<TextLine>(paint(state, Size{1920, c.height})).back().font, (Font{c.normal, 400}));
  }
}

TEST(PaintScale, LengthsRoundHalfAwayAndSaturate) {
  EXPECT_EQ(scaled(12.0f, 1.0f), 12);
  EXPECT_EQ(scaled(2.5f, 1.0f), 3);
  EXPECT_EQ(scaled(-2.5f, 1.0f), -3);
  EXPECT_EQ(scaled(370.0f, 0.85f), 315);  // 314.5 exactly in f32
  // 3e9 lies above the int32_t maximum of 2147483647, where a plain cast would be undefined; the
  // same holds for NaN below, which gives 0.
  EXPECT_EQ(scaled(3e9f, 1.0f), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(scaled(std::nanf(""), 1.0f), 0);
}

TEST(Paint, HiddenStateIsOnlyTheKeyColour) {
  OverlayState state = fixtures::four_card_state();
  // The badges and the guide stay in the state, so this shows that the flag alone suppresses them.
  state.visible = false;
  const DisplayList list = paint(state, Size{1920, 1080});
  ASSERT_EQ(list.ops.size(), 1u);
  const auto fill = std::get<FillRect>(list.ops[0]);
  EXPECT_EQ(fill.box, (Box{0, 0, 1920, 1080}));
  EXPECT_EQ(fill.color, kKeyColor);
  expect_golden("hidden", list);
}

TEST(Paint, ScreenSizeIsAtLeastOnePixel) {
  // Zero and negative sizes both become 1, so the fill's box is never empty or inverted.
  const auto fill = std::get<FillRect>(paint(OverlayState{}, Size{0, -5}).ops[0]);
  EXPECT_EQ(fill.box, (Box{0, 0, 1, 1}));
}

TEST(Paint, EmptyChampSelectListDrawsNothing) {
  OverlayState state;
  apply_show_champ_select(state, {});
  // The one operation is the key colour fill; not even the panel with its title is drawn.
  EXPECT_EQ(paint(state, Size{1920, 1080}).ops.size(), 1u);
}

TEST(PaintGolden, FourCardChoiceWithGuideAt1080) {
  expect_golden("four_cards_1080", paint(fixtures::four_card_state(), Size{1920, 1080}));
}

TEST(PaintGolden, RegularLayoutWithFallbackGuideAt1440) {
  auto cards = std::vector<ScreenRect>{{640, 560, 410, 64}, {1075, 560, 410, 64}, {1510, 560, 410, 64}};
  std::vector<BadgeItem> badges;
  for (size_t i = 0; i < cards.size(); ++i) badges.push_back(badge("A", "沃林" + std::to_string(i), cards[i], 850));
  // With no tip, items or spells the guide takes its shorter form and its fallback texts.
  auto info = guide("");
  info.core_build.clear();
  info.spells.clear();
  expect_golden("regular_cards_1440", paint(badges_state(badges, false, info), Size{2560, 1440}));
}

TEST(PaintGolden, ChampSelectElevenRowsAt720) {
  OverlayState state;
  // The rates lie on and around the colour limits, and the last row has no usable rate.
  std::vector<matcher::HeroRankItem> rows = {
      rank_row("亚索", 55.5f, 3, true), rank_row("Garen", 52.0f, 12), rank_row("Annie", 47.1f, 40),
      rank_row("Teemo", 47.0f, 90), rank_row("Unknown", std::nanf(""), 0),
  };
  // Six more rows make eleven, so the cap of ten leaves out Hero5.
  for (int i = 0; i < 6; ++i) rows.push_back(rank_row("Hero" + std::to_string(i), 50.0f - i, 100 + i));
  apply_show_champ_select(state, rows);
  expect_golden("champ_select_720", paint(state, Size{1280, 720}));
}

TEST(PaintGolden, CalibrationAt2160) {
  OverlayState state;
  apply_show_calibration(state, {{"card1", ScreenRect{442, 847, 595, 95}}, {"card2", ScreenRect{1229, 847, 595, 95}}});
  // At twice the reference height the pen and the fonts double, while the frames keep the screen
  // coordinates they were given.
  expect_golden("calibration_2160", paint(state, Size{3840, 2160}));
}

TEST(PaintCalibration, FramesAndLabels) {
  OverlayState state;
  apply_show_calibration(state, {{"card1", ScreenRect{100, 200, 300, 50}}});
  const DisplayList list = paint(state, Size{1920, 1080});
  const auto boxes = ops_of<RoundRect>(list);
  ASSERT_EQ(boxes.size(), 1u);
  // A ScreenRect holds position and size, a Box its edges: 100 + 300 = 400 and 200 + 50 = 250.
  EXPECT_EQ(boxes[0].box, (Box{100, 200, 400, 250}));
  EXPECT_EQ(boxes[0].corner, 8);
  EXPECT_EQ(boxes[0].pen_width, 3);
  EXPECT_EQ(boxes[0].pen, rgb(0xFF3333));
  EXPECT_EQ(boxes[0].fill, rgb(0x181820));
  const auto texts = ops_of<TextLine>(list);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "识别框 [card1] (300x50)");
  // The label keeps 8 from the frame's left and right edges and uses its full height.
  EXPECT_EQ(texts[0].box, (Box{108, 200, 392, 250}));
  EXPECT_EQ(texts[0].color, rgb(0xFFFFFF));
  // The pen is 3s but never thinner than 2.
  EXPECT_EQ(ops_of<RoundRect>(paint(state, Size{1280, 720}))[0].pen_width, 3);
  EXPECT_EQ(ops_of<RoundRect>(paint(state, Size{3840, 2160}))[0].pen_width, 6);
}

TEST(PaintChampSelect, TenRowCapAndBoxSizedForTen) {
  OverlayState state;
  std::vector<matcher::HeroRankItem> rows;
  for (int i = 0; i < 11; ++i) rows.push_back(rank_row("Hero" + std::to_string(i), 50.0f, static_cast<uint32_t>(i)));
  apply_show_champ_select(state, rows);
  const DisplayList list = paint(state, Size{1920, 1080});
  const auto boxes = ops_of<RoundRect>(list);
  ASSERT_EQ(boxes.size(), 1u);
  // The height counts the ten rows drawn, not the eleven given: 40 + 14 + 280 = 334, which puts
  // the bottom at 358.
  EXPECT_EQ(boxes[0].box, (Box{24, 24, 394, 24 + 40 + 14 + 10 * 28}));
  EXPECT_EQ(boxes[0].pen, rgb(0xFFC824));
  EXPECT_EQ(boxes[0].fill, rgb(0x141C26));
  const auto texts = ops_of<TextLine>(list);
  ASSERT_EQ(texts.size(), 11u);  // title and ten rows
  EXPECT_EQ(texts[0].text, "沃林托维 · 备战席胜率榜");
  EXPECT_EQ(texts[0].box, (Box{38, 32, 380, 64}));
  EXPECT_EQ(texts[1].box, (Box{38, 68, 380, 96}));
  // Rows are 28 high and start at 68, so the tenth begins at 68 + 9 * 28 = 320.
  EXPECT_EQ(texts[10].box, (Box{38, 320, 380, 348}));
  // The leading spaces stand where the row of the current hero has its star and label.
  EXPECT_EQ(texts[10].text, "      Hero9  胜率 50.0% (#9名)");
}

TEST(PaintChampSelect, RowColourByWinRate) {
  struct Case {
    float win_rate;
    bool is_current;
    uint32_t color;
    const char* text;
  };
  // 52 already counts as high and 47 still as low. The colour follows the unrounded rate: 51.99
  // prints as 52.0 but stays neutral. NaN passes neither limit and gets the neutral colour too.
  // The current hero's colour wins over the rate, so 30.0 isn't red there.
  const Case cases[] = {
      {52.0f, false, 0x88EE66, "      X  胜率 52.0% (#5名)"},
      {60.0f, false, 0x88EE66, "      X  胜率 60.0% (#5名)"},
      {51.99f, false, 0xF0F0F0, "      X  胜率 52.0% (#5名)"},
      {47.1f, false, 0xF0F0F0, "      X  胜率 47.1% (#5名)"},
      {47.0f, false, 0xFF8888, "      X  胜率 47.0% (#5名)"},
      {std::nanf(""), false, 0xF0F0F0, "      X  胜率 NaN% (#5名)"},
      {30.0f, true, 0xFFC824, "★当前 X  胜率 30.0% (#5名)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.win_rate);
    OverlayState state;
    apply_show_champ_select(state, {rank_row("X", c.win_rate, 5, c.is_current)});
    const auto row = ops_of<TextLine>(paint(state, Size{1920, 1080})).back();
    EXPECT_EQ(row.color, rgb(c.color));
    EXPECT_EQ(row.text, c.text);
  }
}

TEST(PaintBadge, GradeColours) {
  struct Case {
    const char* grade;
    uint32_t color;
  };
  // Grades match exactly, including case and trailing spaces; anything else is grey.
  const Case cases[] = {{"S+", 0xFFC824}, {"S", 0xC870F0}, {"A", 0x23A6F5}, {"B", 0x66CC66},
                        {"s", 0x999999},  {"SS", 0x999999}, {"", 0x999999},  {"B ", 0x999999}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grade);
    const DisplayList list = paint(badges_state({badge(c.grade, "沃林", ScreenRect{700, 400, 300, 48}, 600)}),
                                   Size{1920, 1080});
    EXPECT_EQ(ops_of<RoundRect>(list)[0].pen, rgb(c.color));
    EXPECT_EQ(ops_of<TextLine>(list)[0].color, rgb(c.color));
    // An unknown or empty grade is still shown in its brackets as given.
    EXPECT_EQ(ops_of<TextLine>(list)[0].text, std::string("[") + c.grade + "] 沃林");
  }
}

TEST(PaintBadge, SecondLineScorePickRateAndSource) {
  struct Case {
    float pick_rate;
    uint8_t source;
    const char* line;
  };
  // Only a rate above zero is printed, so zero, negative and NaN rates all read 暂无. The float 0.05
  // is slightly more than 0.05 and therefore prints as 0.1.
  const Case cases[] = {
      {12.34f, 0, "推荐指数: 88  选取率: 12.3% (疾风剑豪)"},
      {0.0f, 0, "推荐指数: 88  选取率: 暂无 (疾风剑豪)"},
      {-1.0f, 0, "推荐指数: 88  选取率: 暂无 (疾风剑豪)"},
      {std::nanf(""), 0, "推荐指数: 88  选取率: 暂无 (疾风剑豪)"},
      {0.05f, 1, "推荐指数: 88  选取率: 0.1% (通用)"},
      {7.0f, 2, "推荐指数: 88  选取率: 7.0% (通用)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    auto item = badge("A", "沃林", ScreenRect{700, 400, 300, 48}, 600);
    item.recommendation.pick_rate = c.pick_rate;
    item.recommendation.source = c.source;
    const auto texts = texts_of(paint(badges_state({item}), Size{1920, 1080}));
    ASSERT_GE(texts.size(), 3u);
    // Index 0 is the heading, so the score line is at 1 and the note follows it.
    EXPECT_EQ(texts[1], c.line);
  }
}

TEST(PaintBadge, LinesAndGeometryAt1080) {
  auto item = badge("S+", "珠光护手", ScreenRect{700, 400, 300, 48}, 600);
  item.recommendation.archetype_tag = "★暴击流";
  item.recommendation.synergy_item = "无尽之刃";
  const DisplayList list = paint(badges_state({item}), Size{1920, 1080});
  // d = max(300 + 60, 368) = 368, centred: 700 + 150 - 184 = 666; top = 600 - 12.
  const auto box = ops_of<RoundRect>(list).at(0);
  EXPECT_EQ(box.box, (Box{666, 588, 1034, 588 + 124}));
  EXPECT_EQ(box.corner, 12);
  EXPECT_EQ(box.pen_width, 2);
  const auto texts = ops_of<TextLine>(list);
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0].text, "[S+] 珠光护手 ★暴击流");
  // The mascot covers x 644 to 710 and y 566 to 632. The first two lines reach into that height,
  // so they start at 714; the lines from 656 down start at 666 + 14 = 680.
  EXPECT_EQ(texts[0].box, (Box{666 + 48, 596, 1020, 626}));
  EXPECT_EQ(texts[1].box, (Box{666 + 48, 628, 1020, 654}));
  EXPECT_EQ(texts[2].text, "高胜率核心沃林");
  EXPECT_EQ(texts[2].box, (Box{680, 656, 1020, 682}));
  EXPECT_EQ(texts[2].color, rgb(0xD4C4B8));
  EXPECT_EQ(texts[3].text, "联动装备: 无尽之刃");
  EXPECT_EQ(texts[3].box, (Box{680, 682, 1020, 706}));
  EXPECT_EQ(texts[3].color, rgb(0xFFD655));
  const auto mascots = ops_of<Mascot>(list);
  ASSERT_EQ(mascots.size(), 1u);
  // The mascot sticks out 22 beyond the badge's corner: 666 - 22 = 644 and 588 - 22 = 566.
  EXPECT_EQ(mascots[0].x, 644);
  EXPECT_EQ(mascots[0].y, 566);
  EXPECT_EQ(mascots[0].size, 66);
  // The mascot is drawn over the badge, after its texts.
  EXPECT_TRUE(std::holds_alternative<Mascot>(list.ops.back()));
}

TEST(PaintBadge, WithoutSynergyThreeLinesAndShorterBox) {
  const DisplayList list = paint(badges_state({badge("A", "沃林", ScreenRect{700, 400, 300, 48}, 600)}),
                                 Size{1920, 1080});
  // The box loses 24, the height of the missing synergy line: 124 - 24 = 100.
  EXPECT_EQ(ops_of<RoundRect>(list).at(0).box.bottom, 588 + 100);
  EXPECT_EQ(ops_of<TextLine>(list).size(), 3u);
}

TEST(PaintBadge, WidthAndMascotByLayout) {
  struct Case {
    bool four;
    int32_t card_width;
    int32_t width;
  };
  const Case cases[] = {
      {true, 200, 305}, {true, 298, 340}, {true, 400, 368},  // w + 42 within 305 ... 368
      {false, 200, 368}, {false, 308, 368}, {false, 410, 470},  // w + 60, at least 368
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card_width);
    const DisplayList list =
        paint(badges_state({badge("A", "沃林", ScreenRect{700, 400, c.card_width, 48}, 600)}, c.four), Size{1920, 1080});
    const auto box = ops_of<RoundRect>(list).at(0).box;
    EXPECT_EQ(box.right - box.left, c.width);
    // The text indent and the mascot size depend on the layout, not on the badge's width. The
    // smaller mascot of 58 goes with the smaller indent of 42.
    EXPECT_EQ(ops_of<TextLine>(list).at(0).box.left - box.left, c.four ? 42 : 48);
    EXPECT_EQ(ops_of<Mascot>(list).at(0).size, c.four ? 58 : 66);
  }
}

TEST(PaintBadge, LeftEdgeClampedToTheScreen) {
  struct Case {
    const char* what;
    int32_t screen_width;
    int32_t card_x;
    int32_t left;
  };
  // The left edge lies between 28 and screen width - 8 - 368. A card at 0 would give 0 + 150 - 184
  // = -34, hence 28. On a screen 400 wide the upper limit is 24, below the lower one; the lower
  // limit wins and the badge runs past the right edge.
  const Case cases[] = {
      {"centred", 1920, 700, 666},
      {"near the left edge", 1920, 0, 28},
      {"far off the left edge", 1920, -5000, 28},
      {"near the right edge", 1920, 1800, 1920 - 8 - 368},
      {"far off the right edge", 1920, 99999, 1920 - 8 - 368},
      {"narrower than the badge allows", 400, 700, 28},
      {"narrower than the badge", 300, 700, 28},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DisplayList list =
        paint(badges_state({badge("A", "沃林", ScreenRect{c.card_x, 400, 300, 48}, 600)}), Size{c.screen_width, 1080});
    EXPECT_EQ(ops_of<RoundRect>(list).at(0).box.left, c.left);
  }
}

TEST(PaintBadge, TopEdgeAtLeast28sAndMascotOnScreen) {
  const DisplayList list =
      paint(badges_state({badge("A", "沃林", ScreenRect{0, 0, 300, 48}, 10)}), Size{1920, 1080});
  const auto box = ops_of<RoundRect>(list).at(0).box;
  // The wanted top is 10 - 12 = -2, so the limit of 28 applies.
  EXPECT_EQ(box.top, 28);
  const auto mascot = ops_of<Mascot>(list).at(0);
  EXPECT_EQ(mascot.x, 6);  // 28 - 22
  EXPECT_EQ(mascot.y, 6);
  // Extreme inputs saturate instead of wrapping.
  const DisplayList extreme = paint(badges_state({badge("A", "沃林", ScreenRect{INT32_MAX, 0, 300, 48},
                                                        INT32_MIN)}), Size{1920, 1080});
  const auto far = ops_of<RoundRect>(extreme).at(0).box;
  // Wrapped, INT32_MIN - 12 would be a large positive top; saturated, it stays negative and is
  // raised to 28.
  EXPECT_EQ(far.top, 28);
  // The huge card position ends at the right limit, 1920 - 8.
  EXPECT_EQ(far.right, 1912);
}

TEST(PaintBadge, EmptyBadgeListWithGuideShowsTheGuideAlone) {
  const DisplayList list = paint(badges_state({}, true, guide("")), Size{1920, 1080});
  ASSERT_EQ(ops_of<RoundRect>(list).size(), 1u);
  EXPECT_EQ(ops_of<RoundRect>(list)[0].pen, rgb(0x40C8E6));
  // Mascots belong to badges, so a guide alone has none.
  EXPECT_TRUE(ops_of<Mascot>(list).empty());
}

TEST(PaintGuide, PlacementAndHeight) {
  struct Case {
    bool four;
    const char* tip;
    Size screen;
    Box box;
  };
  // The guide is 425 wide and 102 high, or 128 with a tip. With four cards it sits at the left
  // with its bottom fixed at 1034 and grows upward; otherwise it sits at the right with its top
  // fixed at 259 and grows downward. At 100 lines the scale is 0.85, so the width is 361 and the
  // height 87.
  const Case cases[] = {
      {true, "敌方阵容均衡 → 按当前英雄最高胜率沃林选择", Size{1920, 1080}, Box{16, 906, 441, 1034}},
      {true, "", Size{1920, 1080}, Box{16, 932, 441, 1034}},
      {false, "", Size{1920, 1080}, Box{1479, 259, 1904, 361}},
      {false, "tip", Size{1920, 1080}, Box{1479, 259, 1904, 387}},
      // Screens too small for the guide keep it r from the top or the left.
      {true, "", Size{1920, 100}, Box{14, 10, 375, 97}},
      {false, "", Size{300, 1080}, Box{12, 259, 437, 361}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.four << " " << c.tip << " " << c.screen.width << "x" << c.screen.height);
    const DisplayList list = paint(badges_state({}, c.four, guide(c.tip)), c.screen);
    EXPECT_EQ(ops_of<RoundRect>(list).at(0).box, c.box);
    // An empty tip adds neither its line nor the height for it.
    EXPECT_EQ(ops_of<TextLine>(list).size(), std::string(c.tip).empty() ? 3u : 4u);
  }
}

TEST(PaintGuide, LinesAndFallbackTexts) {
  auto info = guide("敌方多AP法师 → 优先魔抗/护盾/续航沃林");
  DisplayList list = paint(badges_state({}, false, info), Size{1920, 1080});
  auto texts = ops_of<TextLine>(list);
  ASSERT_EQ(texts.size(), 4u);
  // 53.26 is rounded to one decimal.
  EXPECT_EQ(texts[0].text, "疾风剑豪 · 胜率 53.3% (#7名)");
  EXPECT_EQ(texts[0].color, rgb(0x40C8E6));
  EXPECT_EQ(texts[0].font.weight, 700);
  EXPECT_EQ(texts[1].text, "核心出装: 狂战士胫甲 → 无尽之刃 → 饮血剑");
  EXPECT_EQ(texts[2].text, "推荐技能: 闪现 + 疾跑");
  EXPECT_EQ(texts[1].color, rgb(0xF2F2F2));
  EXPECT_EQ(texts[3].text, "敌方多AP法师 → 优先魔抗/护盾/续航沃林");
  EXPECT_EQ(texts[3].color, rgb(0xFFE078));
  // The tip spans the panel from 1479 + 14 to 1904 - 14.
  EXPECT_EQ(texts[3].box, (Box{1493, 355, 1890, 381}));

  // Missing items read 暂无, but missing spells are replaced by a default pair, and a NaN rate is
  // printed as it is.
  info.core_build.clear();
  info.spells.clear();
  info.win_rate = std::nanf("");
  texts = ops_of<TextLine>(paint(badges_state({}, false, info), Size{1920, 1080}));
  EXPECT_EQ(texts[0].text, "疾风剑豪 · 胜率 NaN% (#7名)");
  EXPECT_EQ(texts[1].text, "核心出装: 暂无");
  EXPECT_EQ(texts[2].text, "推荐技能: 闪现 + 雪球");
}

TEST(Paint, PanelsInOrderWhenSeveralAreFilled) {
  // The content operations never leave two kinds at once, but the painter
  // still draws whatever the state holds, in a fixed order.
  OverlayState state = fixtures::four_card_state();
  // The fields are set directly because the apply_ functions would clear the other content.
  state.calib = {{"card1", ScreenRect{1, 1, 50, 20}}};
  state.hero_ranks = {rank_row("亚索", 50.0f, 1)};
  const auto boxes = ops_of<RoundRect>(paint(state, Size{1920, 1080}));
  // One calibration frame, one hero list, four badges and one guide make seven boxes, with the
  // guide painted last.
  ASSERT_EQ(boxes.size(), 7u);
  EXPECT_EQ(boxes[0].pen, rgb(0xFF3333));
  EXPECT_EQ(boxes[1].pen, rgb(0xFFC824));
  EXPECT_EQ(boxes[6].pen, rgb(0x40C8E6));
}

}  // namespace
}  // namespace overlay
