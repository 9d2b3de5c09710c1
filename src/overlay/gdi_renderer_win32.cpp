/*
 * Plays a display list onto a device context, one operation after another, so later operations
 * cover earlier ones. std::visit picks the draw overload for each operation's type; all overloads
 * take the same arguments, which lets one lambda serve them, though just the text overload uses
 * the fonts. Whatever an overload selects into the context it takes out again before the object is
 * deleted. When GDI cannot create an object, that single operation is left out and the rest of the
 * list is still drawn.
 */
#include "overlay/gdi_renderer_win32.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "overlay/mascot.h"
#include "overlay/paint.h"
#include "platform/gdi_bitmap_win32.h"
#include "platform/wide_text_win32.h"

namespace overlay {

namespace {

COLORREF colorref(Color color) { return RGB(color.r, color.g, color.b); }

RECT rect_of(const Box& box) { return RECT{box.left, box.top, box.right, box.bottom}; }

// The fonts of one render call, each made on first use and deleted at the end.
class FontSet {
 public:
  FontSet() = default;
  // A copy would hold the same handles, and both destructors would then delete them.
  FontSet(const FontSet&) = delete;
  FontSet& operator=(const FontSet&) = delete;
  ~FontSet() {
    for (auto& [font, handle] : fonts_) {
      if (handle) DeleteObject(handle);
    }
  }

  // A failed creation is stored as null as well, so it is not tried again within this render and
  // the caller must test the result. The set keeps ownership of the handle.
  HFONT get(const Font& font) {
    for (const auto& [known, handle] : fonts_) {
      if (known == font) return handle;
    }
    fonts_.emplace_back(font, create_font(font));
    return fonts_.back().second;
  }

 private:
  std::vector<std::pair<Font, HFONT>> fonts_;
};

void draw(HDC dc, const FillRect& op, FontSet&) {
  HBRUSH brush = CreateSolidBrush(colorref(op.color));
  if (!brush) return;
  // GDI leaves out the right and bottom edges, so a box of 0, 0, 1920, 1080 fills exactly 1920 x
  // 1080 pixels.
  const RECT rect = rect_of(op.box);
  ::FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void draw(HDC dc, const RoundRect& op, FontSet&) {
  HPEN pen = CreatePen(PS_SOLID, op.pen_width, colorref(op.pen));
  HBRUSH brush = CreateSolidBrush(colorref(op.fill));
  // Either creation may fail alone; the outline is then skipped, and the deletes below still
  // release the one that succeeded.
  if (pen && brush) {
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    ::RoundRect(dc, op.box.left, op.box.top, op.box.right, op.box.bottom, op.corner, op.corner);
    // GDI does not delete a pen or brush that is still selected, so the old ones go back first.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
  }
  if (brush) DeleteObject(brush);
  if (pen) DeleteObject(pen);
}

void draw(HDC dc, const TextLine& op, FontSet& fonts) {
  HFONT font = fonts.get(op.font);
  if (!font) return;
  HGDIOBJ old_font = SelectObject(dc, font);
  SetTextColor(dc, colorref(op.color));
  draw_line(dc, op.text, op.box.left, op.box.top, op.box.right, op.box.bottom);
  SelectObject(dc, old_font);
}

// The built-in picture as a top-down 32-bit section; null when it cannot be made.
HBITMAP mascot_bitmap() {
  BITMAPINFO info = platform::top_down_bgrx_info(kMascotSide, kMascotSide);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap || !bits) {
    if (bitmap) DeleteObject(bitmap);
    return nullptr;
  }
  const auto pixels = mascot_pixels();
  // The length is the span's fixed 96 * 96 * 4 = 36864 bytes, which is also the size of the
  // section. kMascotSide and kMascotBytes must therefore change together.
  std::memcpy(bits, pixels.data(), pixels.size());
  return bitmap;
}

// Skipped when the bitmap or the memory context cannot be made.
void draw(HDC dc, const Mascot& op, FontSet&) {
  if (op.size <= 0) return;
  HBITMAP bitmap = mascot_bitmap();
  if (!bitmap) return;
  HDC memory = CreateCompatibleDC(dc);
  if (memory) {
    HGDIOBJ old_bitmap = SelectObject(memory, bitmap);
    // Stretches the square picture to op.size and leaves out the source pixels of the key colour,
    // so the badge shows through around the figure.
    GdiTransparentBlt(dc, op.x, op.y, op.size, op.size, memory, 0, 0, kMascotSide, kMascotSide,
                      colorref(kKeyColor));
    SelectObject(memory, old_bitmap);
    DeleteDC(memory);
  }
  DeleteObject(bitmap);
}

}  // namespace

// The width of 0 lets GDI choose one that fits the height. The caller owns the font; null means it
// could not be made.
HFONT create_font(const Font& font) {
  return CreateFontW(font.height, 0, 0, 0, font.weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, kFontFace);
}

// DT_NOPREFIX: the text is shown as it stands; "&" is not an accelerator mark here.
void draw_line(HDC dc, std::string_view text, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const std::wstring wide = platform::widen(text);
  if (wide.empty()) return;
  RECT rect{left, top, right, bottom};
  // DT_VCENTER works only together with DT_SINGLELINE.
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &rect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void render(HDC dc, const DisplayList& list) {
  SetBkMode(dc, TRANSPARENT);
  // Lives outside the loop so that text lines with equal fonts share one handle.
  FontSet fonts;
  for (const auto& op : list.ops) {
    std::visit([&](const auto& item) { draw(dc, item, fonts); }, op);
  }
}

}  // namespace overlay
