#pragma once
// The game screen of the overlay window tests on X11: a plain full-screen
// window under the overlay standing in for the game, and what the tests read
// off the screen (the shared tests in window_test.cpp use only the members
// marked below; window_linux_test.cpp uses the rest).

#include <cstdlib>
#include <thread>

#include "overlay/game_screen.h"

// Last: Xlib's macros (None, Bool, ...) clash with names in the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace overlay::screen_test {

inline constexpr unsigned long kGamePixel = 0x204060;

inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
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
 public:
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
    attributes.background_pixel = kGamePixel;
    attributes.event_mask = ButtonPressMask | StructureNotifyMask;
    attributes.override_redirect = True;  // placed exactly, with or without a window manager
    game = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height), 0,
                         CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask | CWOverrideRedirect,
                         &attributes);
    XMapWindow(display, game);
    XSync(display, False);
    ASSERT_TRUE(eventually([&] { return color_at(size.width / 2, size.height / 2) == kGamePixel; }));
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


  // What the shared tests ask of every platform's game screen.
  Color screen_at(int x, int y) {
    const unsigned long pixel = color_at(x, y);
    return Color{static_cast<uint8_t>(pixel >> 16), static_cast<uint8_t>(pixel >> 8), static_cast<uint8_t>(pixel)};
  }
  std::optional<Point> press_reaching_game(int x, int y) {
    const auto press = click_at(x, y);
    if (!press) return std::nullopt;
    return Point{press->x, press->y};
  }
  size_t overlay_count() { return overlay_windows().size(); }
  bool overlay_visible() {
    const auto windows = overlay_windows();
    XWindowAttributes attributes{};
    return windows.size() == 1 && XGetWindowAttributes(display, windows[0], &attributes) &&
           attributes.map_state == IsViewable;
  }
  bool overlay_focused() {
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    const auto windows = overlay_windows();
    return std::find(windows.begin(), windows.end(), focus) != windows.end();
  }
  // As a window manager raises the game when a card is clicked.
  void bring_game_to_front() {
    XRaiseWindow(display, game);
    XSync(display, False);
  }
  // A new full-screen window mapped over everything.
  void show_cover() {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = 0x00FF00;
    attributes.override_redirect = True;
    cover = XCreateWindow(display, root, 0, 0, static_cast<unsigned>(size.width), static_cast<unsigned>(size.height),
                          0, CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWOverrideRedirect,
                          &attributes);
    XMapWindow(display, cover);
    XSync(display, False);
  }
  void remove_cover() {
    if (cover) XDestroyWindow(display, cover);
    cover = 0;
    XSync(display, False);
  }
  // X has no query of the window under a point that honours input shapes;
  // the click itself shows where input goes.
  void expect_input_goes_to_game(Point) {}
  static bool screen_keeps_overlay_above_new_windows() { return true; }
  // The overlay is the topmost child of the root window.
  bool overlay_stacked_on_top() {
    Window root_return = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root_return, &parent, &children, &count)) return false;
    const auto windows = overlay_windows();
    const bool top = count > 0 && windows.size() == 1 && children[count - 1] == windows[0];
    if (children) XFree(children);
    return top;
  }

  Display* display = nullptr;
  Window root = 0;
  Window game = 0;
  Window cover = 0;
  Size size;
};

}  // namespace overlay::screen_test
