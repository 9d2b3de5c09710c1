#pragma once
// Where the HUD window goes over the game and how far its page is zoomed.

#include <cstdint>
#include <string>

namespace app {

struct HudLayout {
  double zoom = 1.0;
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
};

// `scale_factor` is the HUD window's DPI factor; screen sizes are physical pixels.
HudLayout compute_hud_layout(double scale_factor, int32_t screen_w, int32_t screen_h, double hud_scale);

// The script run in the HUD page after each layout ("{:.4}" zoom).
std::string hud_zoom_script(double zoom);

// Clamp applied to every HUD scale the UI is sent.
double clamp_hud_scale(float scale);

}  // namespace app
