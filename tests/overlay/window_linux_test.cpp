// The real overlay window on the X display that the test run provides: what
// only the X11 form has (the shared behaviour is in window_test.cpp).

#include "overlay/game_screen_linux.h"

// After Xlib, as game_screen_linux.h includes it.
#include <X11/extensions/Xrandr.h>

namespace overlay::screen_test {
namespace {

BadgeItem centred_badge(Size screen) {
  return fixtures::badge("S+", "珠光护手", ScreenRect{screen.width / 2 - 150, screen.height / 2 - 24, 300, 48},
                         screen.height / 2 + 60);
}

// Created hidden, override-redirect (no window manager sees it), over the
// whole screen, titled as the overlay.
TEST_F(GameScreen, CreatedHiddenOverrideRedirectOverTheWholeScreen) {
  auto spawned = OverlayHandle::spawn();
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  const auto windows = overlay_windows();
  ASSERT_EQ(windows.size(), 1u);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(display, windows[0], &attributes));
  EXPECT_TRUE(attributes.override_redirect);
  EXPECT_EQ(attributes.map_state, IsUnmapped);
  EXPECT_EQ(attributes.width, size.width);
  EXPECT_EQ(attributes.height, size.height);
  spawned->close();
}

// Every paint takes the screen size of that moment: after the screen shrinks,
// the lengths follow the new height while the window keeps its first size.
TEST_F(GameScreen, EachPaintUsesTheScreenSizeOfThatMoment) {
  int event_base = 0;
  int error_base = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base)) GTEST_SKIP() << "no RandR";
  auto spawned = OverlayHandle::spawn();
  ASSERT_TRUE(spawned.ok()) << spawned.error();

  XRRScreenResources* resources = XRRGetScreenResources(display, root);
  ASSERT_NE(resources, nullptr);
  ASSERT_GT(resources->ncrtc, 0);
  XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, resources->crtcs[0]);
  ASSERT_NE(crtc, nullptr);
  const Size smaller{size.width * 2 / 3, size.height * 2 / 3};
  XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, 0, 0, 0, RR_Rotate_0, nullptr, 0);
  XRRSetScreenSize(display, root, smaller.width, smaller.height, 300, 200);
  XSync(display, False);

  const std::vector<matcher::HeroRankItem> rows = {fixtures::rank_row("亚索", 55.0f, 1, true)};
  spawned->show_champ_select(rows);
  OverlayState expected;
  apply_show_champ_select(expected, rows);
  const Box now = std::get<RoundRect>(paint(expected, smaller).ops[1]).box;
  const Box before = std::get<RoundRect>(paint(expected, size).ops[1]).box;
  // A point inside the list as the first screen size would place it, below it at the present size.
  const int x = before.left + 10;
  const int y = before.bottom - 4;
  EXPECT_GT(y, now.bottom);
  EXPECT_TRUE(eventually([&] { return color_at(now.left + 10, now.bottom - 4) == packed(rgb(0x141C26)); }))
      << std::hex << color_at(now.left + 10, now.bottom - 4);
  EXPECT_EQ(color_at(x, y), kGamePixel);

  spawned->close();
  XRRSetScreenSize(display, root, size.width, size.height, 300, 200);
  XRRSetCrtcConfig(display, resources, resources->crtcs[0], CurrentTime, crtc->x, crtc->y, crtc->mode, crtc->rotation,
                   crtc->outputs, crtc->noutput);
  XSync(display, False);
  XRRFreeCrtcInfo(crtc);
  XRRFreeScreenResources(resources);
}

// With a compositor the window has an alpha channel instead of a shape: the
// test claims the compositor's selection so the overlay takes that road, and
// reads the window's own pixels (nothing composites them here).
TEST_F(GameScreen, UnderACompositorKeyPixelsHaveAlphaZero) {
  XVisualInfo argb{};
  if (!XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &argb)) GTEST_SKIP() << "no 32-bit visual";
  const std::string selection_name = "_NET_WM_CM_S" + std::to_string(DefaultScreen(display));
  XSetSelectionOwner(display, XInternAtom(display, selection_name.c_str(), False), game, CurrentTime);
  XSync(display, False);

  auto spawned = OverlayHandle::spawn();
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  const auto windows = overlay_windows();
  ASSERT_EQ(windows.size(), 1u);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(display, windows[0], &attributes));
  EXPECT_EQ(attributes.depth, 32);

  std::vector<BadgeItem> badges = {centred_badge(size)};
  spawned->show_badges("疾风剑豪", false, badges, std::nullopt);
  OverlayState expected;
  apply_show_badges(expected, "疾风剑豪", false, badges, std::nullopt);
  const Box box = std::get<RoundRect>(paint(expected, size).ops[1]).box;
  const int inside_x = (box.left + box.right) / 2;
  const int inside_y = box.bottom - 5;
  auto window_pixel = [&](int x, int y) -> unsigned long {
    XImage* image = XGetImage(display, windows[0], x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return 0x12345678;
    const unsigned long pixel = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return pixel;
  };
  ASSERT_TRUE(eventually([&] { return window_pixel(inside_x, inside_y) == (0xFF000000ul | packed(rgb(0x141C26))); }))
      << std::hex << window_pixel(inside_x, inside_y);
  EXPECT_EQ(window_pixel(5, 5), 0ul);  // transparent black where the key colour was
  EXPECT_TRUE(click_at(inside_x, inside_y).has_value());
  spawned->close();
}

TEST(OverlayWindowStart, FailsWithATextWhenThereIsNoDisplay) {
  const char* saved = std::getenv("DISPLAY");
  const std::string restore = saved ? saved : "";
  setenv("DISPLAY", ":4242", 1);
  auto spawned = OverlayHandle::spawn();
  if (saved) setenv("DISPLAY", restore.c_str(), 1); else unsetenv("DISPLAY");
  ASSERT_FALSE(spawned.ok());
  EXPECT_NE(spawned.error().find("XOpenDisplay 失败"), std::string::npos) << spawned.error();
}

}  // namespace
}  // namespace overlay::screen_test
