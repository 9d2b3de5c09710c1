#pragma once
// What every platform's game screen of the overlay window tests shares
// (game_screen_linux.h, game_screen_win32.h).

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "overlay/overlay.h"
#include "overlay/overlay_fixtures.h"
#include "overlay/paint.h"

namespace overlay::screen_test {

using namespace std::chrono_literals;

// A point on the screen, in pixels.
struct Point {
  int x;
  int y;
};

// The one colour of the stand-in game window.
inline constexpr Color kGameColor = rgb(0x204060);

}  // namespace overlay::screen_test
