#pragma once
// Screen rectangles copied into memory, the card-title change test, and the
// preparation of a capture for text recognition.

#include <cstdint>
#include <vector>

#include "base/result.h"
#include "config/config.h"

namespace capture {

// Four bytes per pixel (blue, green, red, unused), rows top-down.
// `data` always holds exactly width x height x 4 bytes.
struct CapturedImage {
  std::vector<uint8_t> data;
  int32_t width = 0;
  int32_t height = 0;

  bool operator==(const CapturedImage&) const = default;
};

// Copies the screen rectangle; parts of it outside the screen come back black.
base::Result<CapturedImage> capture_rect(const config::ScreenRect& rect);

// True when the two images differ enough to count as a different card title.
// Symmetric in a and b; allocates nothing.
bool title_changed(const CapturedImage& a, const CapturedImage& b, float threshold);

// A grey image three times larger inside a 20-pixel white frame, contrast
// stretched around grey 125 and inverted, so light text on a dark card comes
// out dark on light. The name is historical: the scale is 3, not 2.
CapturedImage upscale_2x_enhance(const CapturedImage& source);

// The grey value the enhancement gives a pixel of these colours.
uint8_t enhanced_grey(uint8_t blue, uint8_t green, uint8_t red);

}  // namespace capture
