#pragma once
// The mascot picture built into the program: 96 x 96 pixels, 4 bytes each
// (blue, green, red, unused), rows top-down; its background is the key colour.

#include <cstddef>
#include <cstdint>
#include <span>

namespace overlay {

inline constexpr size_t kMascotBytes = 96 * 96 * 4;

std::span<const uint8_t, kMascotBytes> mascot_pixels();

}  // namespace overlay
