#include "capture/x11_linux.h"

#include <memory>
#include <mutex>
#include <set>

namespace capture::x11 {
namespace {

std::mutex g_registry_mutex;
std::set<Display*> g_own_displays;
XErrorHandler g_previous_handler = nullptr;
thread_local ErrorTrap* t_innermost_trap = nullptr;

void install_handler_once() {
  static std::once_flag once;
  std::call_once(once, [] { g_previous_handler = XSetErrorHandler(handle_error); });
}

bool is_own(Display* display) {
  std::lock_guard lock(g_registry_mutex);
  return g_own_displays.count(display) != 0;
}

}  // namespace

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
  XCloseDisplay(display_);
  std::lock_guard lock(g_registry_mutex);
  g_own_displays.erase(display_);
}

Display* thread_display() {
  thread_local std::unique_ptr<Connection> connection;
  if (!connection || !*connection) connection = std::make_unique<Connection>();
  return connection->get();
}

ErrorTrap::ErrorTrap(Display* display) : display_(display), outer_(t_innermost_trap) {
  t_innermost_trap = this;
}

ErrorTrap::~ErrorTrap() {
  XSync(display_, False);
  t_innermost_trap = outer_;
}

bool ErrorTrap::failed() {
  XSync(display_, False);
  return error_code_ != 0;
}

}  // namespace capture::x11
