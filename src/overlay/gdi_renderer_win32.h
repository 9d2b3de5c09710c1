#pragma once
// Draws a display list with plain GDI calls (Windows layer). Texts use
// "Microsoft YaHei UI" with ClearType; fonts, pens, brushes and bitmaps live
// for one call of render and are released in it.

#include <windows.h>

#include <string_view>

#include "overlay/display_list.h"

namespace overlay {

inline constexpr const wchar_t* kFontFace = L"Microsoft YaHei UI";

// Draws on `dc`, whose origin is the screen's top-left corner. Leaves the
// background mode transparent; selects nothing into `dc` for good.
void render(HDC dc, const DisplayList& list);

// One line of text in (left, top, right, bottom): left-aligned, centred
// vertically, clipped, no ellipsis, with the font, colour and background mode
// selected now.
void draw_line(HDC dc, std::string_view text, int32_t left, int32_t top, int32_t right, int32_t bottom);

// The font of a text line: `height` is the cell height (a positive height argument).
HFONT create_font(const Font& font);

}  // namespace overlay
