#include "overlay/cairo_renderer_linux.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "overlay/mascot.h"
#include "overlay/paint.h"

namespace overlay {

namespace {

struct FontDescFree {
  void operator()(PangoFontDescription* desc) const { pango_font_description_free(desc); }
};
using FontDescPtr = std::unique_ptr<PangoFontDescription, FontDescFree>;

struct GObjectFree {
  void operator()(gpointer object) const { g_object_unref(object); }
};

void set_color(cairo_t* cr, Color color) {
  cairo_set_source_rgb(cr, color.r / 255.0, color.g / 255.0, color.b / 255.0);
}

FontDescPtr font_description(const Font& font, double pixel_size) {
  FontDescPtr desc(pango_font_description_new());
  pango_font_description_set_family(desc.get(), kFontFace);
  pango_font_description_set_weight(desc.get(), font.weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_absolute_size(desc.get(), pixel_size * PANGO_SCALE);
  return desc;
}

// One line of text laid out for `cr`, with hinting off so sizes scale linearly.
std::unique_ptr<PangoLayout, GObjectFree> make_layout(cairo_t* cr) {
  std::unique_ptr<PangoLayout, GObjectFree> layout(pango_cairo_create_layout(cr));
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  // Grey antialiasing: coloured subpixel fringes would show against the key colour.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  pango_cairo_context_set_font_options(pango_layout_get_context(layout.get()), options);
  pango_layout_context_changed(layout.get());
  cairo_font_options_destroy(options);
  pango_layout_set_single_paragraph_mode(layout.get(), TRUE);
  return layout;
}

// The pixel size at which a line of this font is `height` pixels high.
double pixel_size_for(PangoLayout* layout, const Font& font) {
  constexpr double kProbe = 100.0;
  auto desc = font_description(font, kProbe);
  pango_layout_set_font_description(layout, desc.get());
  pango_layout_set_text(layout, "测", -1);
  PangoRectangle logical{};
  pango_layout_get_extents(layout, nullptr, &logical);
  const double line = static_cast<double>(logical.height) / PANGO_SCALE;
  return line > 0 ? font.height * kProbe / line : font.height;
}

void clip_to(cairo_t* cr, const Box& box) {
  cairo_rectangle(cr, box.left, box.top, std::max(box.right - box.left, 0), std::max(box.bottom - box.top, 0));
  cairo_clip(cr);
}

void draw(cairo_t* cr, const FillRect& op, KeyMode mode) {
  cairo_save(cr);
  if (mode == KeyMode::Transparent && op.color == kKeyColor) {
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
  } else {
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    set_color(cr, op.color);
  }
  clip_to(cr, op.box);
  cairo_paint(cr);
  cairo_restore(cr);
}

void rounded_path(cairo_t* cr, double left, double top, double right, double bottom, double radius) {
  radius = std::max(0.0, std::min({radius, (right - left) / 2, (bottom - top) / 2}));
  cairo_new_sub_path(cr);
  cairo_arc(cr, right - radius, top + radius, radius, -G_PI / 2, 0);
  cairo_arc(cr, right - radius, bottom - radius, radius, 0, G_PI / 2);
  cairo_arc(cr, left + radius, bottom - radius, radius, G_PI / 2, G_PI);
  cairo_arc(cr, left + radius, top + radius, radius, G_PI, 3 * G_PI / 2);
  cairo_close_path(cr);
}

// The outline is centred on the figure's edge, as a solid pen draws it:
// pen_width / 2 pixels outside the box and the rest inside (a 1-pixel pen
// covers the box's first and last rows and columns); the brush fills the rest.
void draw(cairo_t* cr, const RoundRect& op, KeyMode mode) {
  if (op.box.right <= op.box.left || op.box.bottom <= op.box.top) return;
  cairo_save(cr);
  cairo_set_antialias(cr, mode == KeyMode::Transparent ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
  const double radius = op.corner / 2.0;
  const double outside = std::max(op.pen_width, 1) / 2;
  const double inside = std::max(op.pen_width, 1) - outside;
  rounded_path(cr, op.box.left - outside, op.box.top - outside, op.box.right + outside, op.box.bottom + outside,
               radius + outside);
  set_color(cr, op.pen);
  cairo_fill(cr);
  if (op.box.right - op.box.left > 2 * inside && op.box.bottom - op.box.top > 2 * inside) {
    rounded_path(cr, op.box.left + inside, op.box.top + inside, op.box.right - inside, op.box.bottom - inside,
                 radius - inside);
    set_color(cr, op.fill);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

void draw(cairo_t* cr, const TextLine& op, KeyMode) {
  if (op.text.empty() || op.font.height <= 0) return;
  cairo_save(cr);
  clip_to(cr, op.box);
  auto layout = make_layout(cr);
  auto desc = font_description(op.font, pixel_size_for(layout.get(), op.font));
  pango_layout_set_font_description(layout.get(), desc.get());
  pango_layout_set_text(layout.get(), op.text.c_str(), -1);
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
  const int32_t top = op.box.top + (op.box.bottom - op.box.top - logical.height) / 2;
  cairo_move_to(cr, op.box.left, top);
  set_color(cr, op.color);
  pango_cairo_show_layout(cr, layout.get());
  cairo_restore(cr);
}

// The mascot as a premultiplied image whose key-coloured pixels are transparent.
cairo_surface_t* mascot_surface() {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kMascotSide, kMascotSide);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const auto pixels = mascot_pixels();
  for (int y = 0; y < kMascotSide; ++y) {
    for (int x = 0; x < kMascotSide; ++x) {
      const uint8_t* in = &pixels[static_cast<size_t>((y * kMascotSide + x) * 4)];
      uint8_t* out = data + y * stride + x * 4;
      const bool key = in[0] == kKeyColor.b && in[1] == kKeyColor.g && in[2] == kKeyColor.r;
      const uint8_t pixel[4] = {key ? uint8_t{0} : in[0], key ? uint8_t{0} : in[1], key ? uint8_t{0} : in[2],
                                key ? uint8_t{0} : uint8_t{255}};
      std::memcpy(out, pixel, 4);
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

void draw(cairo_t* cr, const Mascot& op, KeyMode mode) {
  if (op.size <= 0) return;
  cairo_surface_t* picture = mascot_surface();
  if (cairo_surface_status(picture) == CAIRO_STATUS_SUCCESS) {
    cairo_save(cr);
    cairo_translate(cr, op.x, op.y);
    cairo_scale(cr, static_cast<double>(op.size) / kMascotSide, static_cast<double>(op.size) / kMascotSide);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr),
                             mode == KeyMode::Transparent ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
    cairo_rectangle(cr, 0, 0, kMascotSide, kMascotSide);
    cairo_fill(cr);
    cairo_restore(cr);
  }
  cairo_surface_destroy(picture);
}

}  // namespace

void render(cairo_t* cr, const DisplayList& list, KeyMode mode) {
  for (const auto& op : list.ops) {
    std::visit([&](const auto& item) { draw(cr, item, mode); }, op);
  }
}

cairo_surface_t* render_image(const DisplayList& list, Size size, KeyMode mode) {
  cairo_surface_t* image =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(size.width, 1), std::max(size.height, 1));
  cairo_t* cr = cairo_create(image);
  render(cr, list, mode);
  cairo_destroy(cr);
  cairo_surface_flush(image);
  return image;
}

int32_t line_height(const Font& font) {
  cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  cairo_t* cr = cairo_create(scratch);
  int32_t height = 0;
  {
    auto layout = make_layout(cr);
    auto desc = font_description(font, pixel_size_for(layout.get(), font));
    pango_layout_set_font_description(layout.get(), desc.get());
    pango_layout_set_text(layout.get(), "测试 Ag", -1);
    PangoRectangle logical{};
    pango_layout_get_pixel_extents(layout.get(), nullptr, &logical);
    height = logical.height;
  }
  cairo_destroy(cr);
  cairo_surface_destroy(scratch);
  return height;
}

base::Result<void> write_png(cairo_surface_t* image, const std::string& path) {
  const cairo_status_t status = cairo_surface_write_to_png(image, path.c_str());
  if (status != CAIRO_STATUS_SUCCESS) {
    return base::err("保存图片失败: " + path + ": " + cairo_status_to_string(status));
  }
  return base::ok();
}

}  // namespace overlay
