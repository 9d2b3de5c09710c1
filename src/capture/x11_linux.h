#pragma once
// Xlib connections that survive X errors. Xlib's default error handler ends
// the process; connections opened here report their errors to the caller
// instead, while errors on anyone else's connection go to the handler that
// was installed before ours.

#include <X11/Xlib.h>

#include <string>

namespace capture::x11 {

// The process-wide Xlib error handler (installed with the first Connection).
int handle_error(Display* display, XErrorEvent* event);

// One connection to the display named by $DISPLAY, closed on destruction.
class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  Display* get() const { return display_; }
  explicit operator bool() const { return display_ != nullptr; }

 private:
  Display* display_ = nullptr;
};

// The calling thread's own connection, opened on first use and kept until
// the thread ends; null when no display can be reached (tried again next time).
Display* thread_display();

// Collects the X errors of the calling thread's requests on one connection
// while it lives. failed() waits for the server to answer everything sent so far.
class ErrorTrap {
 public:
  explicit ErrorTrap(Display* display);
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;

  bool failed();
  void clear() { error_code_ = 0; }

 private:
  friend int handle_error(Display*, XErrorEvent*);
  Display* display_;
  ErrorTrap* outer_;
  int error_code_ = 0;
};

// A window's title (_NET_WM_NAME, else WM_NAME) as UTF-8, whatever text
// encoding it was set in; empty when it has none.
std::string window_title(Display* display, Window window);

}  // namespace capture::x11
