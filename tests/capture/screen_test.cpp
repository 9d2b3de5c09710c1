// Screen copies of real windows (X11 under Xvfb on Linux, GDI under Wine on
// Windows), one body for both platforms.

#include <gtest/gtest.h>

#include <cstdlib>

#include "capture/capture.h"
#include "capture/test_pattern.h"
#include "capture/test_screen.h"

namespace capture {
namespace {

using test_screen::show;
using test_screen::TestWindow;

class ScreenCapture : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef _WIN32
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
#endif
  }
};

TEST_F(ScreenCapture, WindowComesBackByteForByte) {
  const CapturedImage painted = pattern(120, 50);
  TestWindow window(300, 200, 120, 50);
  ASSERT_NO_FATAL_FAILURE(show(window, {300, 200, 120, 50}, painted));

  const auto whole = capture_rect({300, 200, 120, 50});
  ASSERT_TRUE(whole.ok()) << whole.error();
  ASSERT_EQ(whole->width, 120);
  ASSERT_EQ(whole->height, 50);
  ASSERT_EQ(whole->data.size(), 120u * 50 * 4);
  expect_region(*whole, 0, 0, painted, 0, 0, 120, 50);

  // A rectangle inside the window: rows and columns line up.
  const auto inner = capture_rect({317, 211, 31, 9});
  ASSERT_TRUE(inner.ok()) << inner.error();
  ASSERT_EQ(inner->data.size(), 31u * 9 * 4);
  expect_region(*inner, 0, 0, painted, 17, 11, 31, 9);
}

TEST_F(ScreenCapture, RectangleLeavingTheScreenComesBackWholeWithBlackOutside) {
  const int screen_w = test_screen::screen_width();
  const CapturedImage painted = pattern(50, 40);
  TestWindow right(screen_w - 50, 100, 50, 40);
  ASSERT_NO_FATAL_FAILURE(show(right, {screen_w - 50, 100, 50, 40}, painted));
  TestWindow left(0, 300, 50, 40);
  ASSERT_NO_FATAL_FAILURE(show(left, {0, 300, 50, 40}, painted));

  const auto beyond_right = capture_rect({screen_w - 50, 100, 100, 40});
  const auto beyond_left = capture_rect({-30, 290, 80, 50});
  ASSERT_TRUE(beyond_right.ok()) << beyond_right.error();
  ASSERT_TRUE(beyond_left.ok()) << beyond_left.error();
  ASSERT_EQ(beyond_right->width, 100);
  ASSERT_EQ(beyond_right->data.size(), 100u * 40 * 4);
  ASSERT_EQ(beyond_left->data.size(), 80u * 50 * 4);
  if (!test_screen::copies_partly_visible_rectangles()) {
    GTEST_SKIP() << "Wine copies nothing from a screen rectangle that leaves the screen";
  }

  // Half past the right edge.
  expect_region(*beyond_right, 0, 0, painted, 0, 0, 50, 40);
  expect_black(*beyond_right, 50, 0, 50, 40);
  // Starting left of and above the screen.
  expect_black(*beyond_left, 0, 0, 30, 50);
  expect_black(*beyond_left, 30, 0, 50, 10);
  expect_region(*beyond_left, 30, 10, painted, 0, 0, 50, 40);
}

TEST_F(ScreenCapture, RectangleEntirelyOffTheScreenIsAllBlack) {
  const config::ScreenRect outside_rects[] = {
      {-500, -500, 64, 32},
      {2'147'483'000, 0, 647, 1},  // coordinates near the limits of i32 do not overflow
  };
  for (const auto& rect : outside_rects) {
    const auto outside = capture_rect(rect);
    ASSERT_TRUE(outside.ok()) << outside.error();
    ASSERT_EQ(outside->width, rect.w);
    ASSERT_EQ(outside->height, rect.h);
    ASSERT_EQ(outside->data.size(), static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h) * 4);
    expect_black(*outside, 0, 0, rect.w, rect.h);
  }
}

TEST_F(ScreenCapture, SizeNoBufferCanHoldIsAnErrorNotACrash) {
  // Card rectangles come from configured ratios and may saturate at the i32
  // limits; such a capture is a missing capture, never the end of the program.
  const config::ScreenRect rects[] = {{0, 0, 2'147'483'647, 2'147'483'647},
                                      {-100, -100, 2'147'483'647, 1'610'612'736}};
  for (const auto& rect : rects) {
    const auto result = capture_rect(rect);
    ASSERT_FALSE(result.ok()) << rect.w << "x" << rect.h;
    EXPECT_EQ(result.error(), test_screen::kOversizedError);
  }
  EXPECT_TRUE(capture_rect({0, 0, 4, 4}).ok());
}

}  // namespace
}  // namespace capture
