// Draws a four-card augment choice with its hero guide over a mock game
// screen (1920 x 1080) and writes it as a PNG, to see what the overlay looks like.

#include <cairo.h>

#include <cstdio>

#include "overlay/cairo_renderer_linux.h"
#include "overlay/overlay_fixtures.h"
#include "overlay/paint.h"

namespace {

// A dim game scene with the four augment cards the badges belong to.
void draw_scene(cairo_t* cr, overlay::Size screen) {
  cairo_pattern_t* sky = cairo_pattern_create_linear(0, 0, 0, screen.height);
  cairo_pattern_add_color_stop_rgb(sky, 0, 0.10, 0.16, 0.20);
  cairo_pattern_add_color_stop_rgb(sky, 1, 0.18, 0.22, 0.16);
  cairo_set_source(cr, sky);
  cairo_paint(cr);
  cairo_pattern_destroy(sky);
  for (const auto& card : overlay::fixtures::four_cards_1080()) {
    cairo_rectangle(cr, card.x - 10, card.y - 260, card.w + 20, 520);
    cairo_set_source_rgb(cr, 0.16, 0.13, 0.22);
    cairo_fill_preserve(cr);
    cairo_set_source_rgb(cr, 0.55, 0.45, 0.25);
    cairo_set_line_width(cr, 3);
    cairo_stroke(cr);
    cairo_rectangle(cr, card.x, card.y, card.w, card.h);
    cairo_set_source_rgb(cr, 0.30, 0.26, 0.36);
    cairo_fill(cr);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: overlay_preview OUT.png\n");
    return 2;
  }
  const overlay::Size screen{1920, 1080};
  cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, screen.width, screen.height);
  cairo_t* cr = cairo_create(image);
  draw_scene(cr, screen);
  cairo_surface_t* layer = overlay::render_image(overlay::paint(overlay::fixtures::four_card_state(), screen), screen,
                                                 overlay::KeyMode::Transparent);
  cairo_set_source_surface(cr, layer, 0, 0);
  cairo_paint(cr);
  cairo_surface_destroy(layer);
  cairo_destroy(cr);
  auto written = overlay::write_png(image, argv[1]);
  cairo_surface_destroy(image);
  if (!written.ok()) {
    std::fprintf(stderr, "%s\n", written.error().c_str());
    return 1;
  }
  return 0;
}
