/*
 * Each window holds its own connection to the X server, opened in the constructor and closed in
 * the destructor, so two windows in one test share no state. The constructor returns once the
 * server has reported the window mapped, and the title, paint and focus calls end with XSync,
 * which waits until the server has processed them. A caller can therefore copy the screen straight
 * after paint() without polling.
 */
#pragma once
// A plain X11 window for tests under Xvfb: placed exactly (no window manager
// moves it), painted from a BGRX image, optionally titled.

#include "capture/capture.h"
// Xlib's macros (Bool, None, ...) must not reach the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace test_x11 {

class TestWindow {
 public:
  TestWindow(int x, int y, int width, int height, const std::string& title = "",
             bool override_redirect = true)
      : width_(width), height_(height) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) throw std::runtime_error("no X display (run under xvfb-run)");
    XSetWindowAttributes attributes{};
    attributes.override_redirect = override_redirect ? True : False;
    attributes.background_pixel = 0;
    attributes.event_mask = StructureNotifyMask | ExposureMask | KeyPressMask | KeyReleaseMask |
                            FocusChangeMask;
    const int screen = DefaultScreen(display_);
    // The depth of 24 has to be one the default visual supports, otherwise the server refuses the
    // window with BadMatch.
    window_ = XCreateWindow(display_, RootWindow(display_, screen), x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), 0, 24, InputOutput,
                            DefaultVisual(display_, screen),
                            CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    if (!title.empty()) set_title(title);
    XMapRaised(display_, window_);
    // Drawing sent before the window is mapped would be lost, since nothing here repaints on
    // Expose.
    wait_for(MapNotify);
  }

  ~TestWindow() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }

  TestWindow(const TestWindow&) = delete;
  TestWindow& operator=(const TestWindow&) = delete;

  Display* display() const { return display_; }
  Window window() const { return window_; }

  void set_title(const std::string& title) {
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    // The format of 8 makes the length a count of bytes, which is what title.size() gives for
    // UTF-8.
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XSync(display_, False);
  }

  // Paints a BGRX image of the window's size at its top-left corner.
  void paint(const capture::CapturedImage& image) {
    std::string copy(image.data.begin(), image.data.end());
    XImage* ximage = XCreateImage(display_, DefaultVisual(display_, DefaultScreen(display_)), 24,
                                  ZPixmap, 0, copy.data(), static_cast<unsigned>(image.width),
                                  static_cast<unsigned>(image.height), 32, image.width * 4);
    // Low byte first makes the bytes B, G, R, X one 0xXXRRGGBB pixel; Xlib swaps them if the
    // server's order differs.
    ximage->byte_order = LSBFirst;
    GC gc = XCreateGC(display_, window_, 0, nullptr);
    XPutImage(display_, window_, gc, ximage, 0, 0, 0, 0, static_cast<unsigned>(image.width),
              static_cast<unsigned>(image.height));
    XFreeGC(display_, gc);
    // XDestroyImage frees the pixel buffer too, but this one belongs to `copy`, so it is detached
    // first.
    ximage->data = nullptr;
    XDestroyImage(ximage);
    XSync(display_, False);
  }

  void focus() {
    XSetInputFocus(display_, window_, RevertToPointerRoot, CurrentTime);
    XSync(display_, False);
  }

 private:
  // Discards other structure events until `type` arrives. A type outside StructureNotifyMask would
  // block forever.
  void wait_for(int type) {
    XEvent event;
    do {
      XWindowEvent(display_, window_, StructureNotifyMask, &event);
    } while (event.type != type);
  }

  Display* display_ = nullptr;
  Window window_ = 0;
  int width_ = 0;
  int height_ = 0;
};

inline int screen_width() {
  Display* d = XOpenDisplay(nullptr);
  const int w = DisplayWidth(d, DefaultScreen(d));
  XCloseDisplay(d);
  return w;
}

}  // namespace test_x11
