#pragma once
// The program's icon file (the Windows .ico, which holds PNG images), built
// into the Linux tray, and the pick of one of its images.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tray {

std::span<const uint8_t> program_icon_file();

// The bytes of the PNG image in `ico` whose width is closest to `width`
// (a 0 in the directory means 256); nothing when the file holds no PNG image.
std::optional<std::string_view> ico_png_image(std::span<const uint8_t> ico, int width);

}  // namespace tray
