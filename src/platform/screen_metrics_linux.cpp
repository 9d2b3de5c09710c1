#include <X11/Xlib.h>

#include "platform/screen_metrics.h"

namespace platform {

ScreenSize primary_screen_size() {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return {};
  const int screen = DefaultScreen(display);
  ScreenSize size{DisplayWidth(display, screen), DisplayHeight(display, screen)};
  XCloseDisplay(display);
  return size;
}

}  // namespace platform
