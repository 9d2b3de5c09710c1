/*
 * Pins the HUD window rectangle and page zoom computed from a display scale factor, a screen size
 * and a HUD scale, then the zoom script and the limits of the scale.
 */
#include "app/hud_layout.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/numeric.h"

TEST(HudLayout, WorkedScreens) {
  struct Case {
    double scale_factor;
    int32_t screen_w, screen_h;
    double hud_scale;
    const char* zoom;
    int32_t x, y, w, h;
  };
  // Sizes follow from 492 x 660 times zoom times factor: in the second row 492 x 0.7819 x 1.5 =
  // 577 and 660 x 0.7819 x 1.5 = 774.
  const Case cases[] = {
      {1.0, 1920, 1080, 1.0, "0.7649", 1534, 67, 376, 505},
      {1.5, 2560, 1440, 1.15, "0.7819", 1970, 89, 577, 774},
      // Counts as 1280 x 720 with w at its 300 floor; lies mostly beyond the real screen.
      {1.0, 1024, 600, 1.0, "0.6098", 974, 58, 300, 402},
      // A factor below 1 counts as 1.
      {0.5, 1920, 1080, 1.0, "0.7649", 1534, 67, 376, 505},
      {std::nan(""), 1920, 1080, 1.0, "0.7649", 1534, 67, 376, 505},
  };
  for (const auto& c : cases) {
    const auto layout = app::compute_hud_layout(c.scale_factor, c.screen_w, c.screen_h, c.hud_scale);
    EXPECT_EQ(base::fixed(layout.zoom, 4), c.zoom) << c.screen_w << "x" << c.screen_h;
    EXPECT_EQ(layout.x, c.x);
    EXPECT_EQ(layout.y, c.y);
    EXPECT_EQ(layout.width, c.w);
    EXPECT_EQ(layout.height, c.h);
  }
}

TEST(HudLayout, TallPageIsLimitedByTheAvailableHeight) {
  // A scale beyond the usual range on a short screen: the height runs out first.
  const auto layout = app::compute_hud_layout(1.0, 3840, 720, 2.0);
  EXPECT_EQ(layout.y, 58);
  EXPECT_EQ(layout.height, 720 - 58 - 24);
  // The width follows the height to keep the page's shape: 638 x 492 / 660 = 475.6, so 476.
  EXPECT_EQ(layout.width, static_cast<int32_t>(std::round((720 - 58 - 24) * 492.0 / 660.0)));
}

TEST(HudLayout, ZoomIsClampedAndScriptHasFourDecimals) {
  EXPECT_DOUBLE_EQ(app::compute_hud_layout(4.0, 1920, 1080, 0.7).zoom, 0.42);
  // Each call is guarded, so a page that has not defined the functions yet raises no error.
  EXPECT_EQ(app::hud_zoom_script(0.76492),
            "window.__setHudZoom && window.__setHudZoom(0.7649); window.__refreshHud && window.__refreshHud();");
}

TEST(HudLayout, ScaleIsClamped) {
  struct Case { float in; double out; };
  // NaN takes the lower limit. The expected values are float literals because 1.3f widened to
  // double is not 1.3.
  for (auto c : {Case{2.0f, 1.3f}, Case{0.1f, 0.7f}, Case{1.15f, 1.15f}, Case{std::nanf(""), 0.7f}}) {
    EXPECT_EQ(app::clamp_hud_scale(c.in), c.out) << c.in;
  }
}
