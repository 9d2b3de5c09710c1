#pragma once
// A pixel rectangle on the primary screen (left, top, width, height).

#include <cstdint>

namespace overlay {

struct ScreenRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;
  bool operator==(const ScreenRect&) const = default;
};

}  // namespace overlay
