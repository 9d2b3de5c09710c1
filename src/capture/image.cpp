/*
 * Compares two captures for a visible change and turns one into an enlarged, inverted grey
 * picture, reading four bytes per pixel in blue, green, red order. The comparison looks at the
 * mean brightness difference first, then at how many bright pixels the two images fail to share.
 * The enlargement maps each pixel to a grey and paints it as a block inside a white margin.
 */
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "capture/capture.h"

namespace capture {
namespace {

constexpr uint32_t kBrightLuma = 141'000;
constexpr int32_t kScale = 3;
constexpr int32_t kMargin = 20;

// The weights add up to 1000, so the result is 1000 times the grey level, at most 255000;
// kBrightLuma is on this same scale and means grey 141.
uint32_t luma_at(const std::vector<uint8_t>& data, size_t pixel) {
  const uint8_t* p = data.data() + pixel * 4;
  return 299u * p[2] + 587u * p[1] + 114u * p[0];
}

}  // namespace

bool title_changed(const CapturedImage& a, const CapturedImage& b, float threshold) {
  // Images of different size count as changed, which also lets the loop index both buffers with
  // one bound.
  if (a.width != b.width || a.height != b.height) return true;
  if (a.data.size() != b.data.size()) return true;
  if (a.data.empty()) return false;

  const size_t pixels = a.data.size() / 4;
  uint64_t difference_sum = 0;
  uint32_t visited = 0;
  uint32_t bright_either = 0;
  uint32_t bright_one = 0;
  for (size_t i = 0; i < pixels; i += 2) {
    const uint32_t la = luma_at(a.data, i);
    const uint32_t lb = luma_at(b.data, i);
    const uint32_t ga = la / 1000;
    const uint32_t gb = lb / 1000;
    difference_sum += ga > gb ? ga - gb : gb - ga;
    const bool bright_a = la >= kBrightLuma;
    const bool bright_b = lb >= kBrightLuma;
    bright_either += (bright_a || bright_b) ? 1 : 0;
    bright_one += (bright_a != bright_b) ? 1 : 0;
    ++visited;
  }

  const float mean_difference = static_cast<float>(difference_sum) / static_cast<float>(visited);
  if (mean_difference >= threshold) return true;
  // Thin bright text hardly moves the mean, so its overlap is tested too. With 25 sampled pixels
  // bright in either image, 8 bright in just one give 0.32, a change; 7 give 0.28, none. Below 25
  // the ratio is ignored as too small a sample.
  return bright_either >= 25 &&
         static_cast<float>(bright_one) / static_cast<float>(bright_either) >= 0.3f;
}

uint8_t enhanced_grey(uint8_t blue, uint8_t green, uint8_t red) {
  const float y = 0.114f * static_cast<float>(blue) +
                  (0.299f * static_cast<float>(red) + 0.587f * static_cast<float>(green));
  // Stretches contrast around 125, then inverts: grey 100 becomes 73 and finally 182, while white
  // ends at 0 and black at 255.
  float v = (y - 125.0f) * 2.2f + 128.0f;
  v = std::clamp(v, 0.0f, 255.0f);
  v = 255.0f - v;
  v = std::clamp(v, 0.0f, 255.0f);
  return static_cast<uint8_t>(v);
}

// Each source pixel becomes a 3 by 3 block, so 100 by 20 yields 340 by 100; an empty source yields
// a 40 by 40 white square.
CapturedImage upscale_2x_enhance(const CapturedImage& source) {
  const int32_t w = std::max(source.width, 0);
  const int32_t h = std::max(source.height, 0);
  CapturedImage out;
  out.width = kScale * w + 2 * kMargin;
  out.height = kScale * h + 2 * kMargin;
  // Filling with 255 makes the margin, and any block never reached, opaque white.
  out.data.assign(static_cast<size_t>(out.width) * static_cast<size_t>(out.height) * 4, 255);

  // An image that breaks the size invariant is read only as far as it goes.
  const size_t available_pixels = source.data.size() / 4;
  const size_t out_stride = static_cast<size_t>(out.width) * 4;
  for (int32_t y = 0; y < h; ++y) {
    const size_t row_start = static_cast<size_t>(y) * static_cast<size_t>(w);
    uint8_t* out_row = out.data.data() + static_cast<size_t>(kMargin + kScale * y) * out_stride +
                       static_cast<size_t>(kMargin) * 4;
    for (int32_t x = 0; x < w; ++x) {
      const size_t pixel = row_start + static_cast<size_t>(x);
      if (pixel >= available_pixels) return out;
      const uint8_t* p = source.data.data() + pixel * 4;
      const uint8_t g = enhanced_grey(p[0], p[1], p[2]);
      const uint8_t block_pixel[4] = {g, g, g, 255};
      uint8_t* block = out_row + static_cast<size_t>(kScale * x) * 4;
      for (int32_t dy = 0; dy < kScale; ++dy) {
        uint8_t* line = block + static_cast<size_t>(dy) * out_stride;
        for (int32_t dx = 0; dx < kScale; ++dx) std::memcpy(line + dx * 4, block_pixel, 4);
      }
    }
  }
  return out;
}

}  // namespace capture
