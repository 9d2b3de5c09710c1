#pragma once
// The screen tests' known picture, painted into a window and grabbed back.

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

}  // namespace capture
