#pragma once
// The program's windows on a test's X screen, found and looked at as a user
// would: by their title, and by what they show.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>
#include <vector>

namespace test_support {

// The first window at or below `w` whose _NET_WM_NAME is `title`; 0 when none.
inline Window find_window_titled(Display* display, Window w, const std::string& title) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  const Atom name = XInternAtom(display, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(display, w, name, 0, 256, False, utf8, &type, &format, &count, &after, &data) == Success &&
      data) {
    const bool match = std::string(reinterpret_cast<char*>(data), count) == title;
    XFree(data);
    if (match) return w;
  }
  Window root, parent, *children = nullptr;
  unsigned int n = 0;
  Window found = 0;
  if (XQueryTree(display, w, &root, &parent, &children, &n)) {
    for (unsigned int i = 0; i < n && !found; ++i) found = find_window_titled(display, children[i], title);
    if (children) XFree(children);
  }
  return found;
}

// Every second pixel of a viewable window, across and down; empty when it cannot be read.
inline std::vector<unsigned long> window_pixels(Display* display, Window w) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, w, &attributes) || attributes.map_state != IsViewable) return {};
  XImage* image = XGetImage(display, w, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return {};
  std::vector<unsigned long> out;
  for (int y = 0; y < image->height; y += 2)
    for (int x = 0; x < image->width; x += 2) out.push_back(XGetPixel(image, x, y));
  XDestroyImage(image);
  return out;
}

// What a window manager sends when the user clicks a window's close button.
inline void request_close(Display* display, Window w) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, w, False, NoEventMask, &event);
  XFlush(display);
}

}  // namespace test_support
