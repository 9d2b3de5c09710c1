// The foreground window on X11: the window manager's active window, or the
// input focus when no window manager announces one.

#include "ingame_chat/ingame_chat.h"
// Xlib defines macros such as Bool and None: it comes after our own headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <string>

#include "capture/x11_linux.h"

namespace ingame_chat {
namespace {

Window active_window(Display* display, Window root) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
  Window window = None;
  if (XGetWindowProperty(display, root, property, 0, 1, False, XA_WINDOW, &type, &format, &count,
                         &remaining, &data) == Success &&
      data != nullptr) {
    if (type == XA_WINDOW && format == 32 && count == 1) window = *reinterpret_cast<Window*>(data);
    XFree(data);
  }
  return window;
}

Window parent_of(Display* display, Window window) {
  Window root = None;
  Window parent = None;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return None;
  if (children != nullptr) XFree(children);
  return parent == root ? None : parent;
}

}  // namespace

std::string foreground_window_title() {
  Display* display = capture::x11::thread_display();
  if (display == nullptr) return {};
  capture::x11::ErrorTrap trap(display);
  const Window root = DefaultRootWindow(display);
  Window window = active_window(display, root);
  if (window == None) {
    int revert = 0;
    XGetInputFocus(display, &window, &revert);
    if (window == PointerRoot) window = None;
  }
  // The focus may rest on a child of the titled top-level window.
  std::string title;
  for (int depth = 0; window != None && window != root && depth < 32; ++depth) {
    title = capture::x11::window_title(display, window);
    if (!title.empty() || trap.failed()) break;
    window = parent_of(display, window);
  }
  if (trap.failed()) return {};
  return title;
}

}  // namespace ingame_chat
