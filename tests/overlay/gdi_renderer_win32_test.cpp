#include "overlay/gdi_renderer_win32.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "overlay/dib_canvas_win32.h"
#include "overlay/mascot.h"
#include "overlay/overlay_fixtures.h"
#include "overlay/paint.h"
#include "overlay/renderer_contract.h"

namespace overlay {
namespace {

using fixtures::DibCanvas;
using fixtures::ink_bounds;

constexpr Color kFill = fixtures::kContractFill;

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

Box ink_of_line(const std::string& text, Box box, Font font) {
  DisplayList list;
  list.ops.push_back(FillRect{Box{0, 0, 400, 100}, kFill});
  list.ops.push_back(TextLine{text, box, font, rgb(0xF2F2F2)});
  DibCanvas canvas(400, 100);
  render_into(canvas, list);
  return ink_bounds(canvas, kFill);
}

// Texts are shown as they stand: "&" is no accelerator mark.
TEST(GdiRenderer, AmpersandsAreDrawnAsTheyStand) {
  const Box box{10, 10, 390, 90};
  const Box three = ink_of_line("&&&", box, Font{25, 700});
  const Box six = ink_of_line("&&&&&&", box, Font{25, 700});
  ASSERT_GE(three.right, 0) << "no text drawn";
  EXPECT_GT(six.right - six.left, (three.right - three.left) * 3 / 2);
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

namespace fixtures {

// The GDI renderer as the shared renderer tests see it.
struct GdiTarget {
  struct Drawn {
    std::unique_ptr<DibCanvas> canvas;
    Color at(int x, int y) const { return canvas->at(x, y); }
    int width() const { return canvas->width(); }
    int height() const { return canvas->height(); }
  };
  static Drawn render(const DisplayList& list, Size size) {
    Drawn drawn{std::make_unique<DibCanvas>(size.width, size.height)};
    render_into(*drawn.canvas, list);
    return drawn;
  }
  // Of an even width the extra pixel lies outside at the top and left, inside
  // at the bottom and right.
  static constexpr fixtures::PenCase kPenCases[] = {
      {1, 20, 21, 78, 79}, {2, 19, 21, 77, 79}, {3, 19, 22, 77, 80}, {6, 17, 23, 75, 81}};
  static constexpr const char* kLongLine = "Score: 88  Pick: 12.3% (General) and a much longer tail";
  static constexpr int kTextRightSlack = 3;
};

INSTANTIATE_TYPED_TEST_SUITE_P(Gdi, RendererContract, GdiTarget);
}  // namespace fixtures

}  // namespace overlay
