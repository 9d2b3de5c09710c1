// The real overlay window on the X display that the test run provides.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "overlay/overlay.h"
#include "overlay/overlay_fixtures.h"
#include "overlay/paint.h"

// Last: Xlib's macros (None, Bool, ...) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

namespace overlay {
namespace {

using namespace std::chrono_literals;

constexpr unsigned long kGameColor = 0x204060;

bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// A plain window under the overlay standing in for the game: one colour,
// listening for mouse presses.
class GameScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
    // Windows may vanish between listing and reading them; such errors are expected here.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    // The server may be resetting after its previous last client left.
    eventually([&] { return (display = XOpenDisplay(nullptr)) != nullptr; });
    ASSERT_NE(display, nullptr);
    int screen = DefaultScreen(display);
    size = Size{DisplayWidth(display, screen), DisplayHeight(display, screen)};
    root = RootWindow(display, screen);
    XSetWindowAttributes attributes{};
    attributes.background_pixel = kGameColor;
    attributes.event_mask = ButtonPressMask | StructureNotifyMask;
    attributes.override_redirect = True;  // placed exactly, with or without a window manager
    game = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), 0,
                         CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask | CWOverrideRedirect,
                         &attributes);
    XMapWindow(display, game);
    XSync(display, False);
    ASSERT_TRUE(eventually([&] { return color_at(size.width / 2, size.height / 2) == kGameColor; }));
  }

  void TearDown() override {
    if (!display) return;
    XDestroyWindow(display, game);
    XCloseDisplay(display);
  }

  unsigned long color_at(int x, int y) {
    XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long pixel = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  static unsigned long packed(Color c) { return (c.r << 16) | (c.g << 8) | c.b; }

  std::optional<XButtonEvent> click_at(int x, int y) {
    XTestFakeMotionEvent(display, -1, x, y, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XSync(display, False);
    std::optional<XButtonEvent> press;
    eventually([&] {
      while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == ButtonPress && event.xbutton.window == game) press = event.xbutton;
      }
      return press.has_value();
    }, 2000ms);
    return press;
  }

  // Top-level windows named like the overlay.
  std::vector<Window> overlay_windows() {
    std::vector<Window> found;
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root_return, &parent, &children, &count)) return found;
    for (unsigned i = 0; i < count; ++i) {
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) && name) {
        if (std::string(name) == "VorlinkTolvyOverlay") found.push_back(children[i]);
        XFree(name);
      }
    }
    if (children) XFree(children);
    return found;
  }

  Display* display = nullptr;
  Window root = 0;
  Window game = 0;
  Size size;
};

BadgeItem centred_badge(Size screen) {
  return fixtures::badge("S+", "珠光护手", ScreenRect{screen.width / 2 - 150, screen.height / 2 - 24, 300, 48},
                         screen.height / 2 + 60);
}

TEST_F(GameScreen, BadgesAreOnScreenAndClicksReachTheGameBelow) {
  auto spawned = OverlayHandle::spawn();
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  const OverlayHandle& overlay = *spawned;

  // Created hidden, override-redirect, titled as the overlay.
  const auto windows = overlay_windows();
  ASSERT_EQ(windows.size(), 1u);
  XWindowAttributes attributes{};
  ASSERT_TRUE(XGetWindowAttributes(display, windows[0], &attributes));
  EXPECT_TRUE(attributes.override_redirect);
  EXPECT_EQ(attributes.map_state, IsUnmapped);
  EXPECT_EQ(attributes.width, size.width);
  EXPECT_EQ(attributes.height, size.height);

  std::vector<BadgeItem> badges = {centred_badge(size)};
  overlay.show_badges("疾风剑豪", false, badges, std::nullopt);
  OverlayState expected;
  apply_show_badges(expected, "疾风剑豪", false, badges, std::nullopt);
  const DisplayList list = paint(expected, size);
  const Box box = std::get<RoundRect>(list.ops[1]).box;
  const int inside_x = (box.left + box.right) / 2;
  const int inside_y = box.bottom - 5;  // below the last line, above the pen

  ASSERT_TRUE(eventually([&] { return color_at(inside_x, inside_y) == packed(rgb(0x141C26)); }))
      << std::hex << color_at(inside_x, inside_y);
  EXPECT_EQ(color_at(box.left, (box.top + box.bottom) / 2), packed(rgb(0xFFC824)));  // the gold pen of "S+"
  // Magenta parts are cut away: the game shows through.
  EXPECT_EQ(color_at(size.width / 2, 5), kGameColor);
  EXPECT_EQ(color_at(box.right + 3, inside_y), kGameColor);

  // A click on the badge goes to the game, at the same place.
  XGetWindowAttributes(display, windows[0], &attributes);
  EXPECT_EQ(attributes.map_state, IsViewable);
  const auto press = click_at(inside_x, inside_y);
  ASSERT_TRUE(press.has_value()) << "the click did not reach the window below";
  EXPECT_EQ(press->x, inside_x);
  EXPECT_EQ(press->y, inside_y);
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  EXPECT_NE(focus, windows[0]);

  overlay.hide();
  EXPECT_TRUE(eventually([&] { return color_at(inside_x, inside_y) == kGameColor; }));

  overlay.show_calibration({{"card1", ScreenRect{100, 100, 300, 60}}});
  EXPECT_TRUE(eventually([&] { return color_at(385, 150) == packed(rgb(0x181820)); }));
  EXPECT_EQ(color_at(size.width / 2, size.height / 2), kGameColor);  // the badge is gone

  overlay.close();
  EXPECT_TRUE(eventually([&] { return overlay_windows().empty(); }));
  overlay.close();
  overlay.show_champ_select({fixtures::rank_row("亚索", 55.0f, 1, true)});
  overlay.hide();
  EXPECT_TRUE(overlay_windows().empty());
}

TEST_F(GameScreen, UnusableStatePaintsNothing) {
  auto state = std::make_shared<SharedOverlayState>();
  auto spawned = spawn_with(state, &run_overlay_window);
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  state->mark_unusable();
  spawned->show_calibration({{"card1", ScreenRect{100, 100, 300, 60}}});
  const auto windows = overlay_windows();
  ASSERT_EQ(windows.size(), 1u);
  XWindowAttributes attributes{};
  ASSERT_TRUE(eventually([&] {
    XGetWindowAttributes(display, windows[0], &attributes);
    return attributes.map_state == IsViewable;
  }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(color_at(385, 150), kGameColor);
  spawned->close();
}

// The overlay stays above every other window, also above one that is raised
// or mapped after it (as a window manager raises the game when a card is clicked).
TEST_F(GameScreen, StaysAboveWindowsRaisedOrMappedLater) {
  auto spawned = OverlayHandle::spawn();
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  std::vector<BadgeItem> badges = {centred_badge(size)};
  spawned->show_badges("疾风剑豪", false, badges, std::nullopt);
  OverlayState expected;
  apply_show_badges(expected, "疾风剑豪", false, badges, std::nullopt);
  const Box box = std::get<RoundRect>(paint(expected, size).ops[1]).box;
  const int inside_x = (box.left + box.right) / 2;
  const int inside_y = box.bottom - 5;
  const unsigned long fill = packed(rgb(0x141C26));
  ASSERT_TRUE(eventually([&] { return color_at(inside_x, inside_y) == fill; }));
  std::this_thread::sleep_for(300ms);  // the overlay has handled the events of its own mapping

  struct Case {
    const char* what;
    std::function<Window()> cover;
  };
  const Case cases[] = {
      {"the game raised", [&] { XRaiseWindow(display, game); return Window{0}; }},
      {"a new window mapped",
       [&] {
         XSetWindowAttributes attributes{};
         attributes.background_pixel = 0x00FF00;
         attributes.override_redirect = True;
         Window cover = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(size.width),
                                      static_cast<unsigned>(size.height), 0, CopyFromParent, InputOutput,
                                      CopyFromParent, CWBackPixel | CWOverrideRedirect, &attributes);
         XMapWindow(display, cover);
         return cover;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Window cover = c.cover();
    XSync(display, False);
    EXPECT_TRUE(eventually([&] { return color_at(inside_x, inside_y) == fill; }, 2000ms))
        << std::hex << color_at(inside_x, inside_y);
    if (cover) XDestroyWindow(display, cover);
  }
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
  EXPECT_EQ(color_at(x, y), kGameColor);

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
}  // namespace overlay
