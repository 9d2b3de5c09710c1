#pragma once
// A whole-screen augment choice drawn the way the game draws it: three or four
// dark cards, each with a light title and a smaller description, over a plain
// or a busy scene, at any screen size. Shared by the OCR accuracy test, the
// in-game tests and the benchmarks.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "config/config.h"
#include "ocr/card_render.h"

namespace test_cards {

enum class Face { Sans, Serif };
enum class Backdrop { Plain, Busy };

struct ChoiceCard {
  std::string title;
  std::string desc;
};

struct ChoiceStyle {
  Face face = Face::Sans;
  Backdrop backdrop = Backdrop::Plain;
};

inline const char* face_name(Face face) {
  return face == Face::Sans ? "Noto Sans CJK SC Bold" : "Noto Serif CJK SC Bold";
}

// Where a card region lies on a screen of width w and height h: the region's
// ratios are of a 16:9 width derived from the height, rounded half away from
// zero, each side at least 16 pixels, kept inside the screen.
inline config::ScreenRect region_rect(const config::CardRegion& r, int32_t w, int32_t h) {
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const float vw = fh * 1.7777778f;
  const int32_t rw = std::max(static_cast<int32_t>(std::round(vw * r.w_ratio)), 16);
  const int32_t rh = std::max(static_cast<int32_t>(std::round(r.h_ratio * fh)), 16);
  int32_t x = static_cast<int32_t>(std::round(fw * 0.5f + r.dx_ratio * vw - static_cast<float>(rw) * 0.5f));
  int32_t y = static_cast<int32_t>(std::round(fh * r.y_ratio));
  x = std::clamp(x, 0, std::max(w - rw, 0));
  y = std::clamp(y, 0, std::max(h - rh, 0));
  return {x, y, rw, rh};
}

inline std::vector<config::ScreenRect> layout_rects(const std::vector<config::CardRegion>& regions, int32_t w,
                                                    int32_t h) {
  std::vector<config::ScreenRect> rects;
  for (const auto& r : regions) rects.push_back(region_rect(r, w, h));
  return rects;
}

namespace detail {

// A fixed pseudo-random sequence, so every run draws the same scene.
struct Lcg {
  uint32_t state;
  double next() {
    state = state * 1664525u + 1013904223u;
    return static_cast<double>(state >> 8) / 16777216.0;
  }
};

inline void draw_scene(cairo_t* cr, int w, int h, Backdrop backdrop) {
  cairo_set_source_rgb(cr, 0.10, 0.13, 0.12);
  cairo_paint(cr);
  if (backdrop == Backdrop::Plain) return;
  // Grass, stone and spell light: many bright, saturated shapes of all sizes.
  Lcg rng{12345u};
  for (int i = 0; i < 900; ++i) {
    const double x = rng.next() * w, y = rng.next() * h;
    const double size = (0.004 + rng.next() * 0.05) * h;
    cairo_set_source_rgba(cr, rng.next(), rng.next(), rng.next(), 0.5 + rng.next() * 0.5);
    if (i % 3 == 0) {
      cairo_arc(cr, x, y, size / 2, 0, 2 * M_PI);
    } else {
      cairo_rectangle(cr, x, y, size, size * (0.2 + rng.next()));
    }
    cairo_fill(cr);
  }
}

inline void draw_text(cairo_t* cr, const std::string& text, Face face, double px, double left, double top,
                      double width, bool centred, bool wrap) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string(face_name(face));
  pango_font_description_set_absolute_size(font, px * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  if (wrap) {
    pango_layout_set_width(layout, static_cast<int>(width * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
  }
  pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
  pango_layout_set_text(layout, text.c_str(), -1);
  int text_w = 0, text_h = 0;
  pango_layout_get_pixel_size(layout, &text_w, &text_h);
  const double x = wrap || !centred ? left : left + (width - text_w) / 2.0;
  cairo_move_to(cr, x, top);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
}

}  // namespace detail

// A BGRX image of w x h with one card per title rectangle: the card's title
// centred in its rectangle, the description under it.
inline capture::CapturedImage render_choice(int w, int h, const std::vector<config::ScreenRect>& title_rects,
                                            const std::vector<ChoiceCard>& cards, const ChoiceStyle& style) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface);
  detail::draw_scene(cr, w, h, style.backdrop);
  const double unit = h / 1080.0;
  for (size_t i = 0; i < title_rects.size() && i < cards.size(); ++i) {
    const auto& r = title_rects[i];
    const double pad = 8 * unit;
    const double card_x = r.x - pad, card_y = r.y - 0.16 * h, card_w = r.w + 2 * pad, card_h = 0.46 * h;
    // The busy scene shows a little through the card, as the game's glass does.
    cairo_set_source_rgba(cr, 0.05, 0.07, 0.12, style.backdrop == Backdrop::Busy ? 0.82 : 1.0);
    cairo_rectangle(cr, card_x, card_y, card_w, card_h);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0.55, 0.45, 0.22);
    cairo_set_line_width(cr, std::max(1.0, 2 * unit));
    cairo_rectangle(cr, card_x, card_y, card_w, card_h);
    cairo_stroke(cr);
    // Titles differ a little in size, as the game fits longer names smaller.
    const double title_px = (20.0 + static_cast<double>(i % 3)) * unit;
    cairo_set_source_rgb(cr, 0.97, 0.91, 0.75);
    detail::draw_text(cr, cards[i].title, style.face, title_px, r.x, r.y + (r.h - title_px * 1.45) / 2.0, r.w,
                      true, false);
    cairo_set_source_rgb(cr, 0.82, 0.82, 0.80);
    detail::draw_text(cr, cards[i].desc, style.face, 15.0 * unit, r.x + 6 * unit, r.y + 0.062 * h,
                      r.w - 12 * unit, false, true);
  }
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  capture::CapturedImage image = test_cards::to_captured(surface);
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace test_cards
