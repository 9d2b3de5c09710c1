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

std::vector<uint8_t> dark_on_light(std::vector<uint8_t> grey) {
  uint64_t sum = 0;
  for (uint8_t g : grey) sum += g;
  if (grey.empty() || sum * 2 >= uint64_t{255} * grey.size()) return grey;
  for (uint8_t& g : grey) g = static_cast<uint8_t>(255 - g);
  return grey;
}

}  // namespace ocr
