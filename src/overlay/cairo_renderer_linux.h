#pragma once
// Draws a display list with cairo and pango (Linux layer). Texts use
// "Noto Sans CJK SC", sized so that a line is exactly the font's height.

#include <cairo.h>

#include <string>

#include "base/result.h"
#include "overlay/display_list.h"

namespace overlay {

enum class KeyMode {
  // The key colour is painted as it is and shapes keep hard edges, as on a
  // window whose transparency is a mask of the pixels that are not magenta.
  Opaque,
  // The key colour becomes fully transparent (alpha 0) and edges are smooth:
  // for a window with an alpha channel under a compositor.
  Transparent,
};

inline constexpr const char* kFontFace = "Noto Sans CJK SC";

// Draws on `cr`, whose target covers the screen at (0, 0).
void render(cairo_t* cr, const DisplayList& list, KeyMode mode);

// A new ARGB32 image of the given size with the list drawn on it (the caller destroys it).
cairo_surface_t* render_image(const DisplayList& list, Size size, KeyMode mode);

// The height in pixels of one line of text in this font (for checking the sizing).
int32_t line_height(const Font& font);

base::Result<void> write_png(cairo_surface_t* image, const std::string& path);

}  // namespace overlay
