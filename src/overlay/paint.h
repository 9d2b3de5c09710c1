#pragma once
// The overlay's look: from a copy of the state and the screen size to the
// list of drawing operations of one paint.

#include <cstdint>

#include "overlay/display_list.h"
#include "overlay/overlay_state.h"

namespace overlay {

// Every length scales with the screen height: H / 1080 limited to 0.85 ... 2.2.
float scale_for_height(int32_t screen_height);
// n x s, rounded half away from zero, saturated to i32 (NaN gives 0).
int32_t scaled(float n, float s);

// The whole screen filled with the key colour, then the panels of the state.
DisplayList paint(const OverlayState& state, Size screen);

// The picture drawn at each badge's top-left corner.
inline constexpr int32_t kMascotSide = 96;

}  // namespace overlay
