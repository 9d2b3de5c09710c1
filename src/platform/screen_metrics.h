#pragma once

#include <cstdint>

namespace platform {

struct ScreenSize {
  int32_t width = 0;
  int32_t height = 0;
};

// The primary screen's size in physical pixels as the system reports it
// (0 x 0 when there is no screen to ask).
ScreenSize primary_screen_size();

}  // namespace platform
