// Draws the overlay's 96 x 96 mascot onto the key colour and writes it as
// resources/mascot.png (to look at) and resources/mascot.bgra (the raw pixels
// built into the program: blue, green, red, 255 per pixel, rows top-down).
// Run tools/make_mascot.sh after changing the drawing.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kSide = 96;

void set_rgb(cairo_t* cr, unsigned hex) {
  cairo_set_source_rgb(cr, ((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0);
}

void star(cairo_t* cr, double cx, double cy, double outer, double inner) {
  for (int i = 0; i < 10; ++i) {
    const double radius = i % 2 == 0 ? outer : inner;
    const double angle = -M_PI / 2 + i * M_PI / 5;
    const double x = cx + radius * std::cos(angle);
    const double y = cy + radius * std::sin(angle);
    if (i == 0) cairo_move_to(cr, x, y); else cairo_line_to(cr, x, y);
  }
  cairo_close_path(cr);
}

// The outline: two ear tips and a round body. Drawn without antialiasing so
// no pixel on the edge is a blend with the key colour.
void silhouette(cairo_t* cr) {
  cairo_new_path(cr);
  cairo_move_to(cr, 18, 40);
  cairo_line_to(cr, 14, 8);
  cairo_line_to(cr, 40, 24);
  cairo_close_path(cr);
  cairo_move_to(cr, 78, 40);
  cairo_line_to(cr, 82, 8);
  cairo_line_to(cr, 56, 24);
  cairo_close_path(cr);
  cairo_new_sub_path(cr);
  cairo_arc(cr, 48, 54, 38, 0, 2 * M_PI);
}

void draw(cairo_t* cr) {
  set_rgb(cr, 0xFF00FF);
  cairo_paint(cr);

  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  silhouette(cr);
  set_rgb(cr, 0x10223A);  // outline
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, 48, 54);
  cairo_scale(cr, 0.9, 0.9);
  cairo_translate(cr, -48, -54);
  silhouette(cr);
  cairo_restore(cr);
  set_rgb(cr, 0x2FB7D8);  // body
  cairo_fill(cr);

  // Everything below sits inside the body, so it may be smooth.
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  set_rgb(cr, 0x8FE3F2);  // belly light
  cairo_arc(cr, 48, 70, 20, 0, 2 * M_PI);
  cairo_fill(cr);
  set_rgb(cr, 0xFFD1DC);  // inner ears
  cairo_move_to(cr, 21, 33); cairo_line_to(cr, 19, 15); cairo_line_to(cr, 33, 25); cairo_close_path(cr);
  cairo_move_to(cr, 75, 33); cairo_line_to(cr, 77, 15); cairo_line_to(cr, 63, 25); cairo_close_path(cr);
  cairo_fill(cr);

  for (double cx : {34.0, 62.0}) {  // eyes
    set_rgb(cr, 0xFFFFFF);
    cairo_arc(cr, cx, 52, 10, 0, 2 * M_PI);
    cairo_fill(cr);
    set_rgb(cr, 0x10223A);
    cairo_arc(cr, cx + 2, 54, 5.5, 0, 2 * M_PI);
    cairo_fill(cr);
    set_rgb(cr, 0xFFFFFF);
    cairo_arc(cr, cx + 3.5, 52, 1.8, 0, 2 * M_PI);
    cairo_fill(cr);
  }
  set_rgb(cr, 0xFF9FB4);  // cheeks
  cairo_arc(cr, 24, 66, 4.5, 0, 2 * M_PI);
  cairo_arc(cr, 72, 66, 4.5, 0, 2 * M_PI);
  cairo_fill(cr);
  set_rgb(cr, 0x10223A);  // smile
  cairo_set_line_width(cr, 2.5);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_arc(cr, 48, 64, 7, 0.15 * M_PI, 0.85 * M_PI);
  cairo_stroke(cr);

  star(cr, 48, 30, 9, 4);  // the gold star on the forehead
  set_rgb(cr, 0xFFC824);
  cairo_fill_preserve(cr);
  set_rgb(cr, 0x8A5A00);
  cairo_set_line_width(cr, 1.2);
  cairo_stroke(cr);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string dir = argc > 1 ? argv[1] : "resources";
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  draw(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface);

  if (cairo_surface_write_to_png(surface, (dir + "/mascot.png").c_str()) != CAIRO_STATUS_SUCCESS) return 1;
  FILE* raw = std::fopen((dir + "/mascot.bgra").c_str(), "wb");
  if (!raw) return 1;
  const unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const unsigned char* p = data + y * stride + x * 4;  // little-endian xRGB: blue, green, red, unused
      const unsigned char pixel[4] = {p[0], p[1], p[2], 255};
      std::fwrite(pixel, 1, 4, raw);
    }
  }
  std::fclose(raw);
  cairo_surface_destroy(surface);
  return 0;
}
