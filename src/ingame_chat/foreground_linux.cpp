// The foreground window on X11: the window manager's active window, or the
// input focus when no window manager announces one.

#include "ingame_chat/ingame_chat.h"
// Xlib defines macros such as Bool and None: it comes after our own headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <string>

#include "capture/x11_linux.h"

namespace ingame_chat {
namespace {

std::string latin1_to_utf8(const unsigned char* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// The raw bytes of a text property and its type, or nothing.
bool read_text_property(Display* display, Window window, Atom property, std::string& bytes,
                        Atom& type) {
  Atom actual_type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, window, property, 0, 4096, False, AnyPropertyType,
                                        &actual_type, &format, &count, &remaining, &data);
  if (status != Success || data == nullptr) return false;
  const bool usable = actual_type != None && format == 8;
  if (usable) bytes.assign(reinterpret_cast<const char*>(data), count);
  XFree(data);
  type = actual_type;
  return usable;
}

std::string window_title(Display* display, Window window) {
  const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
  std::string bytes;
  Atom type = None;
  if (read_text_property(display, window, XInternAtom(display, "_NET_WM_NAME", False), bytes, type) &&
      type == utf8) {
    return bytes;
  }
  if (!read_text_property(display, window, XA_WM_NAME, bytes, type)) return {};
  if (type == XA_STRING) {
    return latin1_to_utf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
  }
  if (type == utf8) return bytes;
  // COMPOUND_TEXT and other encodings: let Xlib convert them.
  XTextProperty property{reinterpret_cast<unsigned char*>(bytes.data()), type, 8, bytes.size()};
  char** list = nullptr;
  int list_count = 0;
  std::string title;
  if (Xutf8TextPropertyToTextList(display, &property, &list, &list_count) >= Success && list != nullptr) {
    if (list_count > 0 && list[0] != nullptr) title = list[0];
    XFreeStringList(list);
  }
  return title;
}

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
    title = window_title(display, window);
    if (!title.empty() || trap.failed()) break;
    window = parent_of(display, window);
  }
  if (trap.failed()) return {};
  return title;
}

}  // namespace ingame_chat
