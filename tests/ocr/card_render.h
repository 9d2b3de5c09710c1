#pragma once
// Augment-card title strips drawn the way the game draws them: light text,
// centred, on a dark card, in the Noto CJK font.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstring>
#include <string>

#include "capture/capture.h"

namespace test_cards {

// The pixels of an RGB24 surface as a captured image: RGB24 is 32 bits per
// pixel, in memory blue, green, red, unused on this machine.
inline capture::CapturedImage to_captured(cairo_surface_t* surface) {
  const int width = cairo_image_surface_get_width(surface), height = cairo_image_surface_get_height(surface);
  capture::CapturedImage image;
  image.width = width;
  image.height = height;
  image.data.resize(static_cast<size_t>(width) * height * 4);
  const unsigned char* pixels = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.data.data() + static_cast<size_t>(y) * width * 4, pixels + static_cast<size_t>(y) * stride,
                static_cast<size_t>(width) * 4);
  }
  return image;
}

struct CardStyle {
  double text_px = 22.0;       // glyph size of the title
  double text_rgb[3] = {0.96, 0.90, 0.74};
  double card_rgb[3] = {0.07, 0.09, 0.14};
  bool frame = true;           // a thin golden frame line at the card's edges
  double x_shift = 0.0;        // the title drawn off centre by this many pixels
};

// A BGRX image of width x height with the title centred on the card.
inline capture::CapturedImage render_card(const std::string& title, int width, int height,
                                          const CardStyle& style = {}) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, style.card_rgb[0], style.card_rgb[1], style.card_rgb[2]);
  cairo_paint(cr);
  if (style.frame) {
    cairo_set_source_rgb(cr, 0.55, 0.45, 0.22);
    cairo_set_line_width(cr, 1.0);
    cairo_move_to(cr, 0, 1.5);
    cairo_line_to(cr, width, 1.5);
    cairo_stroke(cr);
  }

  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* font = pango_font_description_from_string("Noto Sans CJK SC Bold");
  pango_font_description_set_absolute_size(font, style.text_px * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_layout_set_text(layout, title.c_str(), -1);
  int text_w = 0, text_h = 0;
  pango_layout_get_pixel_size(layout, &text_w, &text_h);
  cairo_set_source_rgb(cr, style.text_rgb[0], style.text_rgb[1], style.text_rgb[2]);
  cairo_move_to(cr, (width - text_w) / 2.0 + style.x_shift, (height - text_h) / 2.0);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(font);
  g_object_unref(layout);
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  capture::CapturedImage image = to_captured(surface);
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace test_cards
