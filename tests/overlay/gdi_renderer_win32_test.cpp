#include "overlay/gdi_renderer_win32.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "overlay/dib_canvas_win32.h"
#include "overlay/mascot.h"
#include "overlay/overlay_fixtures.h"
#include "overlay/paint.h"

namespace overlay {
namespace {

using fixtures::DibCanvas;

constexpr Color kPen = rgb(0xFFC824);
constexpr Color kFill = rgb(0x141C26);

// Draws as the window's paint context is drawn on, a surface of the screen's
// format (not a DIB section), and reads the result back into `canvas`.
// (Under Wine, GdiTransparentBlt onto a 32-bit DIB section compares the
// picture's unused fourth byte as well and keys nothing out.)
void render_into(DibCanvas& canvas, const DisplayList& list) {
  ASSERT_TRUE(canvas.usable());
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP surface = CreateCompatibleBitmap(screen, canvas.width(), canvas.height());
  ReleaseDC(nullptr, screen);
  ASSERT_NE(memory, nullptr);
  ASSERT_NE(surface, nullptr);
  HGDIOBJ old = SelectObject(memory, surface);
  render(memory, list);
  EXPECT_TRUE(canvas.copy_from(memory, 0, 0));
  SelectObject(memory, old);
  DeleteObject(surface);
  DeleteDC(memory);
}

TEST(GdiRenderer, BoxOnTheKeyColourHasHardEdges) {
  DisplayList list;
  list.ops.push_back(FillRect{Box{0, 0, 200, 100}, kKeyColor});
  list.ops.push_back(RoundRect{Box{20, 20, 180, 80}, 12, 2, kPen, kFill});
  DibCanvas canvas(200, 100);
  render_into(canvas, list);
  EXPECT_EQ(canvas.at(5, 5), kKeyColor);
  EXPECT_EQ(canvas.at(100, 50), kFill);
  EXPECT_EQ(canvas.at(100, 20), kPen);
  EXPECT_EQ(canvas.at(179, 50), kPen);
  EXPECT_EQ(canvas.at(100, 81), kKeyColor);
  EXPECT_EQ(canvas.at(20, 20), kKeyColor);  // rounded corner
  // No blend of pen and key colour anywhere, or the colour key would leave a pink fringe.
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      const Color p = canvas.at(x, y);
      ASSERT_TRUE(p == kKeyColor || p == kPen || p == kFill) << x << "," << y << " " << to_hex(p);
    }
  }
}

// A solid pen is centred on the outline through the box's first and last rows
// and columns; of an even width the extra pixel lies outside at the top and
// left, inside at the bottom and right.
TEST(GdiRenderer, PenIsCentredOnTheOutline) {
  struct Case {
    int32_t pen_width;
    int32_t first_pen;   // top edge: first pen row
    int32_t first_fill;  // first fill row
    int32_t last_fill;   // bottom edge: last fill row
    int32_t last_pen;    // last pen row
  };
  const Case cases[] = {{1, 20, 21, 78, 79}, {2, 19, 21, 77, 79}, {3, 19, 22, 77, 80}, {6, 17, 23, 75, 81}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pen_width);
    DisplayList list;
    list.ops.push_back(FillRect{Box{0, 0, 200, 100}, kKeyColor});
    list.ops.push_back(RoundRect{Box{20, 20, 180, 80}, 12, c.pen_width, kPen, kFill});
    DibCanvas canvas(200, 100);
    render_into(canvas, list);
    EXPECT_EQ(canvas.at(100, c.first_pen - 1), kKeyColor);
    EXPECT_EQ(canvas.at(100, c.first_pen), kPen);
    EXPECT_EQ(canvas.at(100, c.first_fill - 1), kPen);
    EXPECT_EQ(canvas.at(100, c.first_fill), kFill);
    EXPECT_EQ(canvas.at(100, c.last_fill), kFill);
    EXPECT_EQ(canvas.at(100, c.last_fill + 1), kPen);
    EXPECT_EQ(canvas.at(100, c.last_pen), kPen);
    EXPECT_EQ(canvas.at(100, c.last_pen + 1), kKeyColor);
    EXPECT_EQ(canvas.at(c.first_pen, 50), kPen);
    EXPECT_EQ(canvas.at(c.first_pen - 1, 50), kKeyColor);
    EXPECT_EQ(canvas.at(180 + (c.last_pen - 80), 50), kPen);
    EXPECT_EQ(canvas.at(181 + (c.last_pen - 80), 50), kKeyColor);
  }
}

TEST(GdiRenderer, FontHeightIsTheCellHeight) {
  DibCanvas canvas(4, 4);
  ASSERT_TRUE(canvas.usable());
  for (int32_t height : {16, 19, 21, 25, 38, 50, 55}) {
    for (int32_t weight : {400, 700}) {
      SCOPED_TRACE(std::to_string(height) + " " + std::to_string(weight));
      HFONT font = create_font(Font{height, weight});
      ASSERT_NE(font, nullptr);
      HGDIOBJ old = SelectObject(canvas.dc(), font);
      TEXTMETRICW metrics{};
      ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &metrics));
      EXPECT_NEAR(metrics.tmHeight, height, 1);  // ascent and descent are rounded apart
      SelectObject(canvas.dc(), old);
      DeleteObject(font);
    }
  }
}

// Rows and columns holding a pixel that is not the background.
Box ink_bounds(const DibCanvas& canvas, Color background) {
  Box ink{INT32_MAX, INT32_MAX, -1, -1};
  for (int y = 0; y < canvas.height(); ++y) {
    for (int x = 0; x < canvas.width(); ++x) {
      if (canvas.at(x, y) == background) continue;
      ink = Box{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
    }
  }
  return ink;
}

Box ink_of_line(const std::string& text, Box box, Font font) {
  DisplayList list;
  list.ops.push_back(FillRect{Box{0, 0, 400, 100}, kFill});
  list.ops.push_back(TextLine{text, box, font, rgb(0xF2F2F2)});
  DibCanvas canvas(400, 100);
  render_into(canvas, list);
  return ink_bounds(canvas, kFill);
}

TEST(GdiRenderer, TextIsCentredVerticallyAndClippedToItsBox) {
  const Box box{20, 30, 120, 70};
  const Box ink = ink_of_line("Score: 88  Pick: 12.3% (General) and a much longer tail", box, Font{19, 400});
  ASSERT_GE(ink.right, 0) << "no text drawn";
  EXPECT_GE(ink.left, box.left);
  EXPECT_LE(ink.left, box.left + 3);
  EXPECT_GT(ink.right, box.right - 4);  // the line runs on past the box and is cut there
  EXPECT_LE(ink.right, box.right);
  EXPECT_GE(ink.top, box.top);
  EXPECT_LE(ink.bottom, box.bottom);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (box.top + box.bottom) / 2.0, 4.0);
}

// Texts are shown as they stand: "&" is no accelerator mark.
TEST(GdiRenderer, AmpersandsAreDrawnAsTheyStand) {
  const Box box{10, 10, 390, 90};
  const Box three = ink_of_line("&&&", box, Font{25, 700});
  const Box six = ink_of_line("&&&&&&", box, Font{25, 700});
  ASSERT_GE(three.right, 0) << "no text drawn";
  EXPECT_GT(six.right - six.left, (three.right - three.left) * 3 / 2);
}

TEST(GdiRenderer, MascotIsScaledAndItsKeyPixelsAreTransparent) {
  const Color under = rgb(0x336699);
  DisplayList list;
  list.ops.push_back(FillRect{Box{0, 0, 200, 200}, under});
  list.ops.push_back(Mascot{10, 20, 96});
  list.ops.push_back(Mascot{120, 120, 48});
  DibCanvas canvas(200, 200);
  render_into(canvas, list);
  const auto pixels = mascot_pixels();
  auto source = [&](int x, int y) {
    const uint8_t* p = &pixels[static_cast<size_t>((y * 96 + x) * 4)];
    return Color{p[2], p[1], p[0]};
  };
  ASSERT_EQ(source(0, 0), kKeyColor) << "the picture's background is the key colour";
  EXPECT_EQ(canvas.at(10, 20), under);
  EXPECT_EQ(canvas.at(10 + 48, 20 + 54), source(48, 54));   // unscaled
  EXPECT_EQ(canvas.at(120 + 24, 120 + 27), source(48, 54));  // scaled to half
  EXPECT_EQ(canvas.at(0, 0), under);
  EXPECT_EQ(canvas.at(10 + 96, 20 + 50), under);  // only inside its square
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 200; ++x) ASSERT_NE(canvas.at(x, y), kKeyColor) << x << "," << y;
  }
}

// The whole four-card paint at 1080 lines: every badge in its grade's colour,
// the guide in its own, the mascots over the badges' corners, the key colour around.
TEST(GdiRenderer, FourCardChoiceWithGuide) {
  const Size screen{1920, 1080};
  const DisplayList list = paint(fixtures::four_card_state(), screen);
  DibCanvas canvas(screen.width, screen.height);
  render_into(canvas, list);
  int boxes = 0;
  for (const auto& op : list.ops) {
    const auto* box = std::get_if<RoundRect>(&op);
    if (!box) continue;
    ++boxes;
    SCOPED_TRACE(to_hex(box->pen));
    const int middle_y = (box->box.top + box->box.bottom) / 2;
    EXPECT_EQ(canvas.at(box->box.left, middle_y), box->pen);
    EXPECT_EQ(canvas.at(box->box.right - 1, middle_y), box->pen);
    EXPECT_EQ(canvas.at(box->box.right - 8, box->box.bottom - 5), kFill);
    EXPECT_EQ(canvas.at(box->box.right + 3, middle_y), kKeyColor);
  }
  EXPECT_EQ(boxes, 5);
  for (const auto& op : list.ops) {
    if (const auto* mascot = std::get_if<Mascot>(&op)) {
      const Color centre = canvas.at(mascot->x + mascot->size / 2, mascot->y + mascot->size / 2);
      EXPECT_NE(centre, kKeyColor);
      EXPECT_NE(centre, kFill);
    }
  }
  EXPECT_EQ(canvas.at(960, 5), kKeyColor);
}

}  // namespace
}  // namespace overlay
