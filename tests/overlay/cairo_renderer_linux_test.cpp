#include "overlay/cairo_renderer_linux.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "overlay/image_probe_linux.h"
#include "overlay/mascot.h"
#include "overlay/overlay_fixtures.h"
#include "overlay/paint.h"

namespace overlay {
namespace {

using fixtures::pixel_at;

struct Image {
  explicit Image(cairo_surface_t* s) : surface(s) {}
  ~Image() { cairo_surface_destroy(surface); }
  cairo_surface_t* surface;
};

constexpr Color kPen = rgb(0xFFC824);
constexpr Color kFill = rgb(0x141C26);

DisplayList box_on_key(KeyMode) {
  DisplayList list;
  list.ops.push_back(FillRect{Box{0, 0, 200, 100}, kKeyColor});
  list.ops.push_back(RoundRect{Box{20, 20, 180, 80}, 12, 2, kPen, kFill});
  return list;
}

TEST(CairoRenderer, OpaqueBoxKeepsHardEdgesOnTheKeyColour) {
  Image image(render_image(box_on_key(KeyMode::Opaque), Size{200, 100}, KeyMode::Opaque));
  EXPECT_TRUE(pixel_at(image.surface, 5, 5).is(kKeyColor));
  EXPECT_TRUE(pixel_at(image.surface, 100, 50).is(kFill));
  EXPECT_TRUE(pixel_at(image.surface, 100, 20).is(kPen));
  EXPECT_TRUE(pixel_at(image.surface, 179, 50).is(kPen));
  EXPECT_TRUE(pixel_at(image.surface, 100, 81).is(kKeyColor));
  EXPECT_TRUE(pixel_at(image.surface, 20, 20).is(kKeyColor));  // rounded corner
  // No blend of pen and key colour anywhere: every pixel is one of the three.
  for (int y = 0; y < 100; ++y) {
    for (int x = 0; x < 200; ++x) {
      const auto p = pixel_at(image.surface, x, y);
      ASSERT_TRUE(p.is(kKeyColor) || p.is(kPen) || p.is(kFill)) << x << "," << y;
    }
  }
}

// A solid pen is centred on the figure's outline, as RoundRect draws it:
// width / 2 pixels outside the box, the rest inside; a 1-pixel pen covers
// the box's first and last rows and columns exactly.
TEST(CairoRenderer, PenIsCentredOnTheOutline) {
  struct Case {
    int32_t pen_width;
    int32_t first_pen;   // top edge: first pen row
    int32_t first_fill;  // first fill row
    int32_t last_fill;   // bottom edge: last fill row
    int32_t last_pen;    // last pen row
  };
  const Case cases[] = {{1, 20, 21, 78, 79}, {2, 19, 21, 78, 80}, {3, 19, 22, 77, 80}, {6, 17, 23, 76, 82}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pen_width);
    DisplayList list;
    list.ops.push_back(FillRect{Box{0, 0, 200, 100}, kKeyColor});
    list.ops.push_back(RoundRect{Box{20, 20, 180, 80}, 12, c.pen_width, kPen, kFill});
    Image image(render_image(list, Size{200, 100}, KeyMode::Opaque));
    EXPECT_TRUE(pixel_at(image.surface, 100, c.first_pen - 1).is(kKeyColor));
    EXPECT_TRUE(pixel_at(image.surface, 100, c.first_pen).is(kPen));
    EXPECT_TRUE(pixel_at(image.surface, 100, c.first_fill - 1).is(kPen));
    EXPECT_TRUE(pixel_at(image.surface, 100, c.first_fill).is(kFill));
    EXPECT_TRUE(pixel_at(image.surface, 100, c.last_fill).is(kFill));
    EXPECT_TRUE(pixel_at(image.surface, 100, c.last_fill + 1).is(kPen));
    EXPECT_TRUE(pixel_at(image.surface, 100, c.last_pen).is(kPen));
    EXPECT_TRUE(pixel_at(image.surface, 100, c.last_pen + 1).is(kKeyColor));
    // Columns follow the same rule: the left edge mirrors the top, the right the bottom.
    EXPECT_TRUE(pixel_at(image.surface, c.first_pen, 50).is(kPen));
    EXPECT_TRUE(pixel_at(image.surface, c.first_pen - 1, 50).is(kKeyColor));
    EXPECT_TRUE(pixel_at(image.surface, 180 + (c.last_pen - 80), 50).is(kPen));
    EXPECT_TRUE(pixel_at(image.surface, 181 + (c.last_pen - 80), 50).is(kKeyColor));
  }
}

TEST(CairoRenderer, TransparentModeTurnsTheKeyColourIntoAlphaZero) {
  Image image(render_image(box_on_key(KeyMode::Transparent), Size{200, 100}, KeyMode::Transparent));
  EXPECT_EQ(pixel_at(image.surface, 5, 5).a, 0);
  EXPECT_EQ(pixel_at(image.surface, 100, 50).a, 255);
  EXPECT_TRUE(pixel_at(image.surface, 100, 50).is(kFill));
}

TEST(CairoRenderer, TextLineIsAsHighAsTheFont) {
  for (int32_t height : {16, 19, 21, 25, 38, 50, 55}) {
    SCOPED_TRACE(height);
    EXPECT_NEAR(line_height(Font{height, 400}), height, 1);
    EXPECT_NEAR(line_height(Font{height, 700}), height, 1);
  }
}

// Rows and columns holding a pixel of the given colour.
Box ink_bounds(cairo_surface_t* image, Color background) {
  Box ink{INT32_MAX, INT32_MAX, -1, -1};
  const int w = cairo_image_surface_get_width(image);
  const int h = cairo_image_surface_get_height(image);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (pixel_at(image, x, y).is(background)) continue;
      ink = Box{std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x + 1), std::max(ink.bottom, y + 1)};
    }
  }
  return ink;
}

TEST(CairoRenderer, TextIsCentredVerticallyAndClippedToItsBox) {
  DisplayList list;
  list.ops.push_back(FillRect{Box{0, 0, 300, 100}, kFill});
  const Box box{20, 30, 120, 70};
  list.ops.push_back(TextLine{"推荐指数: 88  选取率: 12.3% (通用) 很长很长的一行文字", box, Font{19, 400},
                              rgb(0xF2F2F2)});
  Image image(render_image(list, Size{300, 100}, KeyMode::Opaque));
  const Box ink = ink_bounds(image.surface, kFill);
  ASSERT_GE(ink.right, 0) << "no text drawn";
  EXPECT_GE(ink.left, box.left);
  EXPECT_LE(ink.left, box.left + 3);
  EXPECT_EQ(ink.right, box.right);  // the line runs on past the box and is cut there
  EXPECT_GE(ink.top, box.top);
  EXPECT_LE(ink.bottom, box.bottom);
  EXPECT_NEAR((ink.top + ink.bottom) / 2.0, (box.top + box.bottom) / 2.0, 4.0);
}

TEST(CairoRenderer, MascotIsScaledAndItsKeyPixelsAreTransparent) {
  const Color under = rgb(0x336699);
  DisplayList list;
  list.ops.push_back(FillRect{Box{0, 0, 200, 200}, under});
  list.ops.push_back(Mascot{10, 20, 96});
  list.ops.push_back(Mascot{120, 120, 48});
  Image image(render_image(list, Size{200, 200}, KeyMode::Opaque));
  const auto pixels = mascot_pixels();
  auto source = [&](int x, int y) {
    const uint8_t* p = &pixels[static_cast<size_t>((y * 96 + x) * 4)];
    return Color{p[2], p[1], p[0]};
  };
  ASSERT_EQ(source(0, 0), kKeyColor) << "the picture's background is the key colour";
  EXPECT_TRUE(pixel_at(image.surface, 10, 20).is(under));
  EXPECT_TRUE(pixel_at(image.surface, 10 + 48, 20 + 54).is(source(48, 54)));  // body centre, unscaled
  EXPECT_TRUE(pixel_at(image.surface, 120 + 24, 120 + 27).is(source(48, 54)));  // scaled to half
  EXPECT_TRUE(pixel_at(image.surface, 0, 0).is(under));
  // The picture is drawn only inside its square.
  EXPECT_TRUE(pixel_at(image.surface, 10 + 96, 20 + 50).is(under));
}

TEST(CairoRenderer, WritesPngAndReportsABadPath) {
  Image image(render_image(paint(fixtures::four_card_state(), Size{1920, 1080}), Size{1920, 1080}, KeyMode::Opaque));
  const auto path = std::filesystem::temp_directory_path() / "vorlink_overlay_render_test.png";
  ASSERT_TRUE(write_png(image.surface, path.string()).ok());
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  std::filesystem::remove(path);
  const auto failed = write_png(image.surface, "/nonexistent-dir/x.png");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().find("保存图片失败"), std::string::npos);
}

}  // namespace
}  // namespace overlay
