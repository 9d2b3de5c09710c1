/*
 * Turns one pixel of a cairo ARGB32 image into separate channels, so that a test can compare its
 * colour while alpha stays apart.
 */
#pragma once
// Reading pixels of a cairo ARGB32 image in tests.

#include <cairo.h>

#include <cstdint>

#include "overlay/display_list.h"

namespace overlay::fixtures {

struct Pixel {
  uint8_t r, g, b, a;
  bool is(Color c) const { return r == c.r && g == c.g && b == c.b; }
};

inline Pixel pixel_at(cairo_surface_t* image, int x, int y) {
  const unsigned char* data = cairo_image_surface_get_data(image);
  const int stride = cairo_image_surface_get_stride(image);
  // The stride counts bytes and may include row padding; each pixel is a native-endian word with
  // alpha on top.
  const uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
  return Pixel{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v),
               static_cast<uint8_t>(v >> 24)};
}

}  // namespace overlay::fixtures
