#include "app/hud_layout.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"

namespace app {

namespace {
constexpr double kPageWidth = 492.0;
constexpr double kPageHeight = 660.0;

int32_t round_i32(double value) { return base::f64_to_i32(base::round_half_away(value)); }
}  // namespace

HudLayout compute_hud_layout(double scale_factor, int32_t screen_w, int32_t screen_h, double hud_scale) {
  const double s = std::fmax(scale_factor, 1.0);
  const double w_screen = std::max<double>(screen_w, 1280.0);
  const double h_screen = std::max<double>(screen_h, 720.0);
  const int32_t top = round_i32(std::fmin(std::fmax(0.062 * h_screen, 58.0), 108.0));
  const double avail = std::fmax(h_screen - top - 24.0, 320.0);
  const double w = std::clamp(std::fmin(16.0 / 9.0 * h_screen * 1.08, w_screen) * 0.196 * hud_scale, 300.0, 620.0);
  const double full = w * (kPageHeight / kPageWidth);
  const double width = avail < full ? avail * (kPageWidth / kPageHeight) : w;

  HudLayout layout;
  layout.zoom = std::clamp(width / s / kPageWidth, 0.42, 1.35);
  const int32_t margin = round_i32(std::fmin(std::fmax(0.005 * w_screen, 6.0), 14.0));
  layout.width = round_i32(width);
  layout.height = round_i32(std::fmin(avail, full));
  layout.x = std::max(base::f64_to_i32(w_screen) - layout.width - margin, 8);
  layout.y = top;
  return layout;
}

std::string hud_zoom_script(double zoom) {
  return "window.__setHudZoom && window.__setHudZoom(" + base::fixed(zoom, 4) +
         "); window.__refreshHud && window.__refreshHud();";
}

// fmax/fmin let a NaN scale fall to the lower limit instead of spreading.
double clamp_hud_scale(float scale) { return static_cast<double>(std::fmin(std::fmax(scale, 0.7f), 1.3f)); }

}  // namespace app
