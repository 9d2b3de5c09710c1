#pragma once
// What every renderer of the display list draws alike, written once and run
// over each system's renderer (cairo in cairo_renderer_linux_test.cpp, GDI in
// gdi_renderer_win32_test.cpp). A target gives:
//   Canvas                   Color at(int x, int y) const; width(); height()
//   static Canvas render(const DisplayList&, Size)
//   kPenCases                where its pen of each width falls on the pixel grid
//   kLongLine                a line longer than its box, in a font the system has
//   kTextRightSlack          pixels the clipped line may end short of its box

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>

#include "overlay/display_list.h"
#include "overlay/mascot.h"

namespace overlay::fixtures {

// A box of the given pen width outlined at rows 20 and 80: where its pen and
// fill begin and end along the top and bottom edges.
struct PenCase {
  int32_t pen_width;
  int32_t first_pen;   // top edge: first pen row
  int32_t first_fill;  // first fill row
  int32_t last_fill;   // bottom edge: last fill row
  int32_t last_pen;    // last pen row
};

inline constexpr Color kContractPen = rgb(0xFFC824);
inline constexpr Color kContractFill = rgb(0x141C26);

template <class Canvas>
Box ink_bounds(const Canvas& canvas, Color background) {
  Box ink{INT32_MAX, INT32_MAX, -1, -1};
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      if (canvas.at(x, y) == background) continue;
      ink = Box{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
    }
  }
  return ink;
}

template <class Target>
class RendererContract : public ::testing::Test {};
TYPED_TEST_SUITE_P(RendererContract);

// No blend of pen and key colour anywhere, or the colour key would leave a
// fringe of the key colour around every badge.
TYPED_TEST_P(RendererContract, BoxOnTheKeyColourHasHardEdges) {
  DisplayList list;
  list.ops.push_back(FillRect{Box{0, 0, 200, 100}, kKeyColor});
  list.ops.push_back(RoundRect{Box{20, 20, 180, 80}, 12, 2, kContractPen, kContractFill});
  const auto canvas = TypeParam::render(list, Size{200, 100});
  EXPECT_EQ(canvas.at(5, 5), kKeyColor);
  EXPECT_EQ(canvas.at(100, 50), kContractFill);
  EXPECT_EQ(canvas.at(100, 20), kContractPen);
  EXPECT_EQ(canvas.at(179, 50), kContractPen);
  EXPECT_EQ(canvas.at(100, 81), kKeyColor);
  EXPECT_EQ(canvas.at(20, 20), kKeyColor);  // rounded corner
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      const Color p = canvas.at(x, y);
      ASSERT_TRUE(p == kKeyColor || p == kContractPen || p == kContractFill) << x << "," << y << " " << to_hex(p);
    }
  }
}

// A solid pen is centred on the figure's outline through the box's first and
// last rows and columns; where an even width puts its extra pixel is the
// system's (the target's cases).
TYPED_TEST_P(RendererContract, PenIsCentredOnTheOutline) {
  for (const PenCase& c : TypeParam::kPenCases) {
    SCOPED_TRACE(c.pen_width);
    DisplayList list;
    list.ops.push_back(FillRect{Box{0, 0, 200, 100}, kKeyColor});
    list.ops.push_back(RoundRect{Box{20, 20, 180, 80}, 12, c.pen_width, kContractPen, kContractFill});
    const auto canvas = TypeParam::render(list, Size{200, 100});
    EXPECT_EQ(canvas.at(100, c.first_pen - 1), kKeyColor);
    EXPECT_EQ(canvas.at(100, c.first_pen), kContractPen);
    EXPECT_EQ(canvas.at(100, c.first_fill - 1), kContractPen);
    EXPECT_EQ(canvas.at(100, c.first_fill), kContractFill);
    EXPECT_EQ(canvas.at(100, c.last_fill), kContractFill);
    EXPECT_EQ(canvas.at(100, c.last_fill + 1), kContractPen);
    EXPECT_EQ(canvas.at(100, c.last_pen), kContractPen);
    EXPECT_EQ(canvas.at(100, c.last_pen + 1), kKeyColor);
    // Columns follow the same rule: the left edge mirrors the top, the right the bottom.
    EXPECT_EQ(canvas.at(c.first_pen, 50), kContractPen);
    EXPECT_EQ(canvas.at(c.first_pen - 1, 50), kKeyColor);
    EXPECT_EQ(canvas.at(180 + (c.last_pen - 80), 50), kContractPen);
    EXPECT_EQ(canvas.at(181 + (c.last_pen - 80), 50), kKeyColor);
  }
}

TYPED_TEST_P(RendererContract, TextIsCentredVerticallyAndClippedToItsBox) {
  DisplayList list;
  list.ops.push_back(FillRect{Box{0, 0, 400, 100}, kContractFill});
  const Box box{20, 30, 120, 70};
  list.ops.push_back(TextLine{TypeParam::kLongLine, box, Font{19, 400}, rgb(0xF2F2F2)});
  const auto canvas = TypeParam::render(list, Size{400, 100});
  const Box ink = ink_bounds(canvas, kContractFill);
  ASSERT_GE(ink.right, 0) << "no text drawn";
  EXPECT_GE(ink.left, box.left);
  EXPECT_LE(ink.left, box.left + 3);
  // The line runs on past the box and is cut there.
  EXPECT_GE(ink.right, box.right - TypeParam::kTextRightSlack);
  EXPECT_LE(ink.right, box.right);
  EXPECT_GE(ink.top, box.top);
  EXPECT_LE(ink.bottom, box.bottom);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (box.top + box.bottom) / 2.0, 4.0);
}

TYPED_TEST_P(RendererContract, MascotIsScaledAndItsKeyPixelsAreTransparent) {
  const Color under = rgb(0x336699);
  DisplayList list;
  list.ops.push_back(FillRect{Box{0, 0, 200, 200}, under});
  list.ops.push_back(Mascot{10, 20, 96});
  list.ops.push_back(Mascot{120, 120, 48});
  const auto canvas = TypeParam::render(list, Size{200, 200});
  const auto pixels = mascot_pixels();
  auto source = [&](int x, int y) {
    const uint8_t* p = &pixels[static_cast<size_t>((y * 96 + x) * 4)];
    return Color{p[2], p[1], p[0]};
  };
  ASSERT_EQ(source(0, 0), kKeyColor) << "the picture's background is the key colour";
  EXPECT_EQ(canvas.at(10, 20), under);
  EXPECT_EQ(canvas.at(10 + 48, 20 + 54), source(48, 54));    // body centre, unscaled
  EXPECT_EQ(canvas.at(120 + 24, 120 + 27), source(48, 54));  // scaled to half
  EXPECT_EQ(canvas.at(0, 0), under);
  EXPECT_EQ(canvas.at(10 + 96, 20 + 50), under);  // only inside its square
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) ASSERT_NE(canvas.at(x, y), kKeyColor) << x << "," << y;
  }
}

REGISTER_TYPED_TEST_SUITE_P(RendererContract, BoxOnTheKeyColourHasHardEdges, PenIsCentredOnTheOutline,
                            TextIsCentredVerticallyAndClippedToItsBox, MascotIsScaledAndItsKeyPixelsAreTransparent);

}  // namespace overlay::fixtures
