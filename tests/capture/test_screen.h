#pragma once
// What the screen-copy tests need of the platform, one form per platform: a
// test window painted from an image and shown on the screen, the screen's
// width, and the few ways the platforms' screen copies differ.

#include <gtest/gtest.h>

#include <string>

#include "capture/capture.h"
#include "capture/test_pattern.h"

#ifdef _WIN32
#include "capture/test_window_win32.h"
#include "fakes/fakes_win32.h"
#else
#include "capture/test_window_linux.h"
#endif

namespace test_screen {

#ifdef _WIN32
using TestWindow = test_win32::TestWindow;
inline int screen_width() { return test_win32::screen_width(); }
// A copy too large for any buffer fails at the bitmap it needs.
inline const char* kOversizedError = "CreateCompatibleBitmap 失败";
// Wine's screen context copies nothing at all when the source rectangle is
// not wholly on the screen (and still reports success).
inline bool copies_partly_visible_rectangles() { return !win32_fakes::running_under_wine(); }

// Paints the window and waits until the screen shows it: Wine hands a
// window's pixels to the X server on its own schedule.
inline void show(TestWindow& window, const config::ScreenRect& on_screen, const capture::CapturedImage& painted) {
  window.paint(painted);
  const bool shown = TestWindow::pump_until([&] {
    const auto got = capture::capture_rect(on_screen);
    return got.ok() && capture::same_colours(*got, painted);
  });
  ASSERT_TRUE(shown) << "the painted window never appeared on the screen";
}
#else
using TestWindow = test_x11::TestWindow;
inline int screen_width() { return test_x11::screen_width(); }
inline const char* kOversizedError = "截屏缓冲区分配失败";
inline bool copies_partly_visible_rectangles() { return true; }

// X draws synchronously: once the paint is flushed the screen shows it.
inline void show(TestWindow& window, const config::ScreenRect&, const capture::CapturedImage& painted) {
  window.paint(painted);
}
#endif

}  // namespace test_screen
