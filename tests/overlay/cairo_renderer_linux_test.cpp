/*
 * Tests the cairo renderer by drawing display lists into image surfaces and reading pixels back.
 * The tests here cover key-colour transparency, line height and PNG output. The shared renderer
 * contract runs as a typed suite through CairoTarget, which renders in opaque mode and hands back
 * a Canvas. Both routes hold the rendered surface in Image, which releases it.
 */
#include "overlay/cairo_renderer_linux.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "overlay/image_probe_linux.h"
#include "overlay/mascot.h"
#include "overlay/overlay_fixtures.h"
#include "overlay/paint.h"
#include "overlay/renderer_contract.h"

namespace overlay {
namespace {

using fixtures::kContractFill;
using fixtures::kContractPen;
using fixtures::pixel_at;

// Sole owner of one surface reference; a copy would destroy the same reference twice, so copying
// is deleted.
struct Image {
  explicit Image(cairo_surface_t* s) : surface(s) {}
  ~Image() { cairo_surface_destroy(surface); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;
  cairo_surface_t* surface;
};


constexpr Color kPen = kContractPen;
constexpr Color kFill = kContractFill;

DisplayList box_on_key(KeyMode) {
  DisplayList list;
  list.ops.push_back(FillRect{Box{0, 0, 200, 100}, kKeyColor});
  list.ops.push_back(RoundRect{Box{20, 20, 180, 80}, 12, 2, kPen, kFill});
  return list;
}

TEST(CairoRenderer, TransparentModeTurnsTheKeyColourIntoAlphaZero) {
  Image image(render_image(box_on_key(KeyMode::Transparent), Size{200, 100}, KeyMode::Transparent));
  // (5, 5) lies outside the box that starts at 20, so only the key fill covers it; (100, 50) is
  // the box's centre, far from the 2-wide pen.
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

TEST(CairoRenderer, WritesPngAndReportsABadPath) {
  Image image(render_image(paint(fixtures::four_card_state(), Size{1920, 1080}), Size{1920, 1080}, KeyMode::Opaque));
  const auto path = std::filesystem::temp_directory_path() / "vorlink_overlay_render_test.png";
  // Must stop the test on failure, as file_size throws when the file is missing.
  ASSERT_TRUE(write_png(image.surface, path.string()).ok());
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
  std::filesystem::remove(path);
  const auto failed = write_png(image.surface, "/nonexistent-dir/x.png");
  ASSERT_FALSE(failed.ok());
  EXPECT_NE(failed.error().find("保存图片失败"), std::string::npos);
}

}  // namespace

namespace fixtures {

// The cairo renderer as the shared renderer tests see it: an opaque image.
struct CairoTarget {
  // Takes over the surface. Copies share one Image, and the last one destroys it.
  class Canvas {
   public:
    explicit Canvas(cairo_surface_t* surface) : image_(std::make_shared<Image>(surface)) {}
    Color at(int x, int y) const {
      const auto p = pixel_at(image_->surface, x, y);
      return Color{p.r, p.g, p.b};
    }
    int width() const { return cairo_image_surface_get_width(image_->surface); }
    int height() const { return cairo_image_surface_get_height(image_->surface); }

   private:
    std::shared_ptr<Image> image_;
  };
  static Canvas render(const DisplayList& list, Size size) { return Canvas(render_image(list, size, KeyMode::Opaque)); }
  // In each row the first number is the span of both pairs: for 3, 22 - 19 and 80 - 77. Pairs
  // centre on 20 and 79; an odd span puts its extra pixel between them.
  static constexpr fixtures::PenCase kPenCases[] = {
      {1, 20, 21, 78, 79}, {2, 19, 21, 78, 80}, {3, 19, 22, 77, 80}, {6, 17, 23, 76, 82}};
  static constexpr const char* kLongLine = "推荐指数: 88  选取率: 12.3% (通用) 很长很长的一行文字";
  static constexpr int kTextRightSlack = 0;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Cairo, RendererContract, CairoTarget);
}  // namespace fixtures

}  // namespace overlay
