/*
 * Opens one X connection per thread and routes X errors to whoever is waiting for them. A single
 * process-wide handler looks first for a trap of the current thread on the failing display, then
 * in the registry of displays opened here, and finally passes the error to the handler it
 * replaced. Window titles are read over such connections and converted to UTF-8.
 */
#include "capture/x11_linux.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <memory>
#include <mutex>
#include <set>
#include <string>

namespace capture::x11 {
namespace {

std::mutex g_registry_mutex;
std::set<Display*> g_own_displays;
XErrorHandler g_previous_handler = nullptr;
thread_local ErrorTrap* t_innermost_trap = nullptr;

// Installing twice would store handle_error as its own predecessor, and an error on a foreign
// display would then recurse without end.
void install_handler_once() {
  static std::once_flag once;
  std::call_once(once, [] { g_previous_handler = XSetErrorHandler(handle_error); });
}

bool is_own(Display* display) {
  std::lock_guard lock(g_registry_mutex);
  return g_own_displays.count(display) != 0;
}

}  // namespace

// The innermost trap on the display takes the error, so an outer one never sees it. Only the first
// code is kept, since later errors often follow from it.
int handle_error(Display* display, XErrorEvent* event) {
  for (ErrorTrap* trap = t_innermost_trap; trap != nullptr; trap = trap->outer_) {
    if (trap->display_ == display) {
      if (trap->error_code_ == 0) trap->error_code_ = event->error_code;
      return 0;
    }
  }
  if (is_own(display)) return 0;  // an untrapped request of ours: dropped, never fatal
  if (g_previous_handler != nullptr) return g_previous_handler(display, event);
  return 0;
}

Connection::Connection() {
  install_handler_once();
  display_ = XOpenDisplay(nullptr);
  if (display_ != nullptr) {
    std::lock_guard lock(g_registry_mutex);
    g_own_displays.insert(display_);
  }
}

Connection::~Connection() {
  if (display_ == nullptr) return;
  // Closing syncs and can still report errors, so the display stays registered until then. The
  // lock is taken afterwards because handle_error locks the same mutex through is_own and would
  // deadlock.
  XCloseDisplay(display_);
  std::lock_guard lock(g_registry_mutex);
  g_own_displays.erase(display_);
}

Display* thread_display() {
  thread_local std::unique_ptr<Connection> connection;
  // A connection that failed to open is replaced here, which makes each call retry.
  if (!connection || !*connection) connection = std::make_unique<Connection>();
  return connection->get();
}

// Traps form a per-thread stack, so they must be destroyed in reverse order on the thread that
// made them.
ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(t_innermost_trap) {
  t_innermost_trap = this;
}

ErrorTrap::~ErrorTrap() {
  // Errors arrive asynchronously: without this sync, one caused inside the scope could turn up
  // after the trap is unlinked.
  XSync(display_, False);
  t_innermost_trap = outer_;
}

bool ErrorTrap::failed() {
  XSync(display_, False);
  return error_code_ != 0;
}

namespace {

std::string latin1_to_utf8(const unsigned char* text, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = text[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else {
      // Latin-1 values equal their code points, so two bytes suffice: 0xE9 becomes 0xC3 0xA9.
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// A text property's bytes as UTF-8 (UTF8_STRING, Latin-1 STRING, or whatever
// else Xlib can convert).
std::string property_text(Display* display, XTextProperty& property) {
  if (property.format != 8) return {};
  if (property.encoding == XInternAtom(display, "UTF8_STRING", False)) {
    return {reinterpret_cast<const char*>(property.value), property.nitems};
  }
  if (property.encoding == XA_STRING) return latin1_to_utf8(property.value, property.nitems);
  std::string text;
  char** list = nullptr;
  int count = 0;
  // A positive result counts characters that could not be converted, and the text is still used;
  // only negative results are errors. Of several strings the first is taken.
  if (Xutf8TextPropertyToTextList(display, &property, &list, &count) >= Success && list != nullptr) {
    if (count > 0 && list[0] != nullptr) text = list[0];
    XFreeStringList(list);
  }
  return text;
}

}  // namespace

std::string window_title(Display* display, Window window) {
  XTextProperty property{};
  if (!XGetTextProperty(display, window, &property, XInternAtom(display, "_NET_WM_NAME", False)) ||
      property.value == nullptr) {
    if (property.value != nullptr) XFree(property.value);
    property = {};
    if (!XGetWMName(display, window, &property) || property.value == nullptr) return {};
  }
  std::string title = property_text(display, property);
  // Xlib allocated the value, so it is freed once property_text has copied it.
  XFree(property.value);
  return title;
}

}  // namespace capture::x11
