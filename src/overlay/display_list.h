#pragma once
// What one paint of the overlay draws, as plain data: the painter builds it,
// a platform renderer (cairo here, GDI on Windows) turns it into pixels.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace overlay {

struct Size {
  int32_t width = 0;
  int32_t height = 0;
};

struct Color {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  friend bool operator==(const Color&, const Color&) = default;
};

constexpr Color rgb(uint32_t hex) {
  return Color{static_cast<uint8_t>(hex >> 16), static_cast<uint8_t>(hex >> 8), static_cast<uint8_t>(hex)};
}

// The colour the window treats as transparent.
inline constexpr Color kKeyColor = rgb(0xFF00FF);

// Left and top inclusive, right and bottom exclusive, in screen pixels.
struct Box {
  int32_t left = 0;
  int32_t top = 0;
  int32_t right = 0;
  int32_t bottom = 0;
  friend bool operator==(const Box&, const Box&) = default;
};

// A font by its cell height in pixels (ascent plus descent) and its weight
// (400 normal, 700 bold); the face is the renderer's.
struct Font {
  int32_t height = 0;
  int32_t weight = 400;
  friend bool operator==(const Font&, const Font&) = default;
};

struct FillRect {
  Box box;
  Color color;
};

// A rectangle with rounded corners, outlined with the pen and filled; each
// corner is a quarter of an ellipse `corner` pixels wide and high.
struct RoundRect {
  Box box;
  int32_t corner = 0;
  int32_t pen_width = 1;
  Color pen;
  Color fill;
};

// One line of text, left-aligned, centred vertically in the box and clipped to it.
struct TextLine {
  std::string text;
  Box box;
  Font font;
  Color color;
};

// The mascot picture scaled to size x size pixels with its top-left corner
// at (x, y); its magenta pixels are transparent.
struct Mascot {
  int32_t x = 0;
  int32_t y = 0;
  int32_t size = 0;
};

using DrawOp = std::variant<FillRect, RoundRect, TextLine, Mascot>;

struct DisplayList {
  std::vector<DrawOp> ops;
};

// One line per operation, for golden files and for reading in a failed test.
std::string to_text(const DisplayList& list);
std::string to_hex(Color color);

}  // namespace overlay
