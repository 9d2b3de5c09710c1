#include <optional>
#include <string_view>
#include <vector>

#include "ocr/ocr.h"

namespace ocr {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

std::string tidy_recognized_text(std::string_view raw) {
  std::string out;
  out.reserve(raw.size());
  size_t i = 0;
  while (i < raw.size()) {
    if (raw[i] != '\n' && !is_blank(raw[i])) {
      out.push_back(raw[i++]);
      continue;
    }
    // A run of blanks stays as it is unless it holds a line break.
    const size_t start = i;
    bool line_break = false;
    while (i < raw.size() && (raw[i] == '\n' || is_blank(raw[i]))) line_break |= raw[i++] == '\n';
    if (out.empty() || i == raw.size()) continue;
    if (line_break) {
      out.push_back(' ');
    } else {
      out.append(raw.substr(start, i - start));
    }
  }
  return out;
}

std::vector<uint8_t> grey_pixels(const capture::CapturedImage& image) {
  const size_t pixels = image.data.size() / 4;
  std::vector<uint8_t> grey(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = image.data.data() + i * 4;
    const uint32_t luma = 299u * p[2] + 587u * p[1] + 114u * p[0];
    grey[i] = static_cast<uint8_t>((luma + 500) / 1000);
  }
  return grey;
}

bool is_replicated_3x(const GreyImage& image) {
  constexpr int32_t kScale = 3, kFrame = 20;
  const int32_t w = image.width, h = image.height;
  if (w <= 2 * kFrame || h <= 2 * kFrame || (w - 2 * kFrame) % kScale != 0 ||
      (h - 2 * kFrame) % kScale != 0 || image.pixels.size() != static_cast<size_t>(w) * h) {
    return false;
  }
  const auto at = [&](int32_t x, int32_t y) { return image.pixels[static_cast<size_t>(y) * w + x]; };
  const uint8_t frame = at(0, 0);
  for (int32_t y = 0; y < h; ++y) {
    const bool frame_row = y < kFrame || y >= h - kFrame;
    for (int32_t x = 0; x < w; ++x) {
      if (frame_row || x < kFrame || x >= w - kFrame) {
        if (at(x, y) != frame) return false;
        continue;
      }
      const int32_t block_x = kFrame + (x - kFrame) / kScale * kScale;
      const int32_t block_y = kFrame + (y - kFrame) / kScale * kScale;
      if (at(x, y) != at(block_x, block_y)) return false;
    }
  }
  return true;
}

GreyImage halve(const GreyImage& image) {
  GreyImage half;
  half.width = image.width / 2;
  half.height = image.height / 2;
  half.pixels.resize(static_cast<size_t>(half.width) * half.height);
  const auto at = [&](int32_t x, int32_t y) -> uint32_t {
    return image.pixels[static_cast<size_t>(y) * image.width + x];
  };
  for (int32_t y = 0; y < half.height; ++y) {
    for (int32_t x = 0; x < half.width; ++x) {
      const uint32_t sum = at(2 * x, 2 * y) + at(2 * x + 1, 2 * y) + at(2 * x, 2 * y + 1) +
                           at(2 * x + 1, 2 * y + 1);
      half.pixels[static_cast<size_t>(y) * half.width + x] = static_cast<uint8_t>((sum + 2) / 4);
    }
  }
  return half;
}

std::vector<uint8_t> dark_on_light(std::vector<uint8_t> grey) {
  uint64_t sum = 0;
  for (uint8_t g : grey) sum += g;
  if (grey.empty() || sum * 2 >= uint64_t{255} * grey.size()) return grey;
  for (uint8_t& g : grey) g = static_cast<uint8_t>(255 - g);
  return grey;
}

}  // namespace ocr
