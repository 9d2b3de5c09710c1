#pragma once
// The screen tests' known picture, painted into a window and grabbed back,
// and the checks of what came back.

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>

#include "capture/capture.h"

namespace capture {

// A pattern in which every pixel differs from its neighbours in all three colours.
inline CapturedImage pattern(int width, int height) {
  CapturedImage image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.data.push_back(static_cast<uint8_t>(x * 7 + y * 3));
      image.data.push_back(static_cast<uint8_t>(x * 5 + y * 11 + 40));
      image.data.push_back(static_cast<uint8_t>(x * 13 + y * 2 + 90));
      image.data.push_back(0);
    }
  }
  return image;
}

// The colour bytes of pixel (x, y); the fourth byte carries no meaning.
inline std::array<uint8_t, 3> bgr(const CapturedImage& image, int x, int y) {
  const uint8_t* p = image.data.data() + (static_cast<size_t>(y) * image.width + x) * 4;
  return {p[0], p[1], p[2]};
}

inline bool same_colours(const CapturedImage& a, const CapturedImage& b) {
  if (a.width != b.width || a.height != b.height) return false;
  for (int y = 0; y < a.height; ++y) {
    for (int x = 0; x < a.width; ++x) {
      if (bgr(a, x, y) != bgr(b, x, y)) return false;
    }
  }
  return true;
}

inline void expect_region(const CapturedImage& got, int got_x, int got_y, const CapturedImage& want,
                   int want_x, int want_y, int w, int h) {
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      ASSERT_EQ(bgr(got, got_x + x, got_y + y), bgr(want, want_x + x, want_y + y))
          << "pixel " << got_x + x << "," << got_y + y;
    }
  }
}

inline void expect_black(const CapturedImage& got, int from_x, int from_y, int w, int h) {
  for (int y = from_y; y < from_y + h; ++y) {
    for (int x = from_x; x < from_x + w; ++x) {
      ASSERT_EQ(bgr(got, x, y), (std::array<uint8_t, 3>{0, 0, 0})) << "pixel " << x << "," << y;
    }
  }
}

}  // namespace capture
