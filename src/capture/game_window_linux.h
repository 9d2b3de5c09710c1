#pragma once
// The followed game window as the source of the X11 screen copies: its own
// contents, kept off screen by the Composite extension, so nothing drawn
// above it (the overlay's badges) is in what is read.

#include <X11/Xlib.h>

#include <optional>

namespace capture::x11 {

// A drawable to copy from, and where its top-left corner lies on the screen;
// no drawable: nothing to read, the copy is black.
struct Source {
  Drawable drawable = 0;
  Visual* visual = nullptr;
  int depth = 0;
  int x = 0, y = 0;
  int width = 0, height = 0;
};

// The game window's pixmap, brought up to date on this connection (the
// window found and redirected, the pixmap named again after a resize or a new
// mapping). A source without a drawable once the window has been found but is
// hidden or gone; nothing when no game is followed here or no window of it has
// been found yet (the screen is read instead).
std::optional<Source> game_window_source(Display* display);

// The last copy from the pixmap failed: it is named again next time.
void drop_game_window_pixmap();

}  // namespace capture::x11
