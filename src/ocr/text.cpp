/*
 * Prepares captures for a recogniser and tidies the text that comes back. A capture first goes
 * through recognition_grey, which undoes a 3x enlargement where it finds one, reduces the pixels
 * to grey and makes the text dark on light. A single line is then located by single_line_ink and
 * cut out by prepare_line, while other pictures are scaled and framed by prepare_for_recognition.
 * The functions share no state, but the ink tests count a pixel below 128 as ink, so they mean
 * something only after dark_on_light has run.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "ocr/ocr.h"

namespace ocr {
namespace {

// Ink this many times wider than tall is a bar or a border, not a line of
// text (a card title is under ten glyphs).
constexpr int32_t kMaxLineAspect = 24;
// Ink is never enlarged more than this: thinner strokes are no legible text,
// and enlarging them only makes a huge picture.
constexpr double kMaxEnlargement = 4.0;

// The line feed is left out on purpose: the caller tests for it separately, because it decides
// what a run turns into.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

// Works byte by byte, which leaves UTF-8 intact because the bytes of multi-byte characters are all
// 0x80 or above and match no blank. For example, " a  b \n c\n" becomes "a  b c": the double blank
// has no line break and stays, the run around the first line break shrinks to one space, and both
// ends are dropped.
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
    // Nothing written yet means a leading run, and input used up means a trailing one; both
    // vanish.
    if (out.empty() || i == raw.size()) continue;
    if (line_break) {
      out.push_back(' ');
    } else {
      out.append(raw.substr(start, i - start));
    }
  }
  return out;
}

// The pixel count comes from the data length, not from width and height, so the result fits the
// image's size only when the data holds exactly four bytes a pixel.
std::vector<uint8_t> grey_pixels(const capture::CapturedImage& image) {
  const size_t pixels = image.data.size() / 4;
  std::vector<uint8_t> grey(pixels);
  for (size_t i = 0; i < pixels; ++i) {
    const uint8_t* p = image.data.data() + i * 4;
    // Bytes lie in blue, green, red order. The weights add up to 1000, so white stays 255, and
    // pure red gives (76245 + 500) / 1000 = 76.
    const uint32_t luma = 299u * p[2] + 587u * p[1] + 114u * p[0];
    grey[i] = static_cast<uint8_t>((luma + 500) / 1000);
  }
  return grey;
}

// The comparison is exact: one differing pixel in the frame or in a 3 x 3 block gives nothing, and
// recognition_grey then converts the capture at its full size. A 640 x 100 capture that passes
// yields (640 - 40) / 3 = 200 by (100 - 40) / 3 = 20 pixels.
std::optional<GreyImage> unreplicate_3x(const capture::CapturedImage& image) {
  constexpr int32_t kScale = 3, kFrame = 20;
  const int32_t w = image.width, h = image.height;
  // The length check has to come before the row pointers are used, since they read the data
  // without further bounds checks.
  if (w <= 2 * kFrame || h <= 2 * kFrame || (w - 2 * kFrame) % kScale != 0 ||
      (h - 2 * kFrame) % kScale != 0 || image.data.size() != static_cast<size_t>(w) * h * 4) {
    return std::nullopt;
  }
  const size_t stride = static_cast<size_t>(w) * 4;
  const auto row_at = [&](int32_t y) { return image.data.data() + static_cast<size_t>(y) * stride; };
  // Blue, green and red of a pixel; the fourth byte is not read.
  const auto bgr = [](const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16; };
  // The whole-row comparison is the quick path. Rows that differ there may still match, because
  // the fourth byte does not count, so the pixels are then compared one by one.
  const auto same_rows = [&](const uint8_t* a, const uint8_t* b) {
    if (std::memcmp(a, b, stride) == 0) return true;
    for (int32_t x = 0; x < w; ++x) {
      if (bgr(a + x * 4) != bgr(b + x * 4)) return false;
    }
    return true;
  };
  const uint32_t frame = bgr(row_at(0));
  const auto frame_only = [&](const uint8_t* row, int32_t from, int32_t to) {
    for (int32_t x = from; x < to; ++x) {
      if (bgr(row + x * 4) != frame) return false;
    }
    return true;
  };
  for (int32_t y = 0; y < kFrame; ++y) {
    if (!frame_only(row_at(y), 0, w) || !frame_only(row_at(h - 1 - y), 0, w)) return std::nullopt;
  }
  GreyImage grey;
  grey.width = (w - 2 * kFrame) / kScale;
  grey.height = (h - 2 * kFrame) / kScale;
  grey.pixels.resize(static_cast<size_t>(grey.width) * grey.height);
  for (int32_t by = 0; by < grey.height; ++by) {
    const uint8_t* top = row_at(kFrame + by * kScale);
    // Checking the side frame in the top row of each three is enough: the other two rows must
    // equal it over the full width. For the same reason only the top row's pixels are compared
    // sideways below.
    if (!frame_only(top, 0, kFrame) || !frame_only(top, w - kFrame, w)) return std::nullopt;
    for (int32_t dy = 1; dy < kScale; ++dy) {
      if (!same_rows(top, top + dy * stride)) return std::nullopt;
    }
    uint8_t* out = grey.pixels.data() + static_cast<size_t>(by) * grey.width;
    for (int32_t bx = 0; bx < grey.width; ++bx) {
      const uint8_t* block = top + static_cast<size_t>(kFrame + bx * kScale) * 4;
      const uint32_t p = bgr(block);
      for (int32_t dx = 1; dx < kScale; ++dx) {
        if (bgr(block + dx * 4) != p) return std::nullopt;
      }
      // Same weights and rounding as grey_pixels, so a colour gets the same grey whichever way the
      // capture is converted.
      const uint32_t luma = 299u * (p >> 16 & 0xFF) + 587u * (p >> 8 & 0xFF) + 114u * (p & 0xFF);
      out[bx] = static_cast<uint8_t>((luma + 500) / 1000);
    }
  }
  return grey;
}

int32_t ink_line_height(const GreyImage& image) {
  constexpr uint8_t kInk = 128;
  // A row counts as text when a few of its pixels are dark; a stray speck does not.
  const int32_t min_ink = std::max(1, image.width / 200);
  int32_t tallest = 0, run = 0;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = image.pixels.data() + static_cast<size_t>(y) * image.width;
    const auto ink = std::count_if(row, row + image.width, [](uint8_t g) { return g < kInk; });
    // A row without enough ink ends the run, so two lines of 20 rows with a gap between them give
    // 20, not 40.
    run = ink >= min_ink ? run + 1 : 0;
    tallest = std::max(tallest, run);
  }
  return tallest;
}

GreyImage resample(const GreyImage& image, double factor) {
  GreyImage out;
  out.width = std::max(1, static_cast<int32_t>(std::lround(image.width * factor)));
  out.height = std::max(1, static_cast<int32_t>(std::lround(image.height * factor)));
  out.pixels.resize(static_cast<size_t>(out.width) * out.height);
  if (image.width < 1 || image.height < 1) return out;
  // The steps come from the rounded output size rather than from the factor, so the output spans
  // the source exactly.
  const double sx = static_cast<double>(image.width) / out.width;
  const double sy = static_cast<double>(image.height) / out.height;
  const auto at = [&](int32_t x, int32_t y) -> double {
    return image.pixels[static_cast<size_t>(y) * image.width + x];
  };
  for (int32_t oy = 0; oy < out.height; ++oy) {
    for (int32_t ox = 0; ox < out.width; ++ox) {
      double value;
      if (factor < 1.0) {
        // Mean over the source area the output pixel covers, partial pixels weighted.
        const double x0 = ox * sx, x1 = x0 + sx, y0 = oy * sy, y1 = y0 + sy;
        double sum = 0.0, weight = 0.0;
        for (int32_t y = static_cast<int32_t>(y0); y < std::min<double>(y1, image.height); ++y) {
          const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
          for (int32_t x = static_cast<int32_t>(x0); x < std::min<double>(x1, image.width); ++x) {
            const double wx = std::min<double>(x + 1, x1) - std::max<double>(x, x0);
            sum += at(x, y) * wx * wy;
            weight += wx * wy;
          }
        }
        value = weight > 0.0 ? sum / weight : 255.0;
      } else {
        // Positions are matched at pixel centres and clamped to the edges. Enlarging 2 pixels to
        // 4, output pixel 0 lands at -0.25 and is held at 0, while pixel 1 lands at 0.25 and mixes
        // three quarters of the first with one quarter of the second.
        const double fx = std::clamp((ox + 0.5) * sx - 0.5, 0.0, image.width - 1.0);
        const double fy = std::clamp((oy + 0.5) * sy - 0.5, 0.0, image.height - 1.0);
        const int32_t x0 = static_cast<int32_t>(fx), y0 = static_cast<int32_t>(fy);
        const int32_t x1 = std::min(x0 + 1, image.width - 1), y1 = std::min(y0 + 1, image.height - 1);
        const double ax = fx - x0, ay = fy - y0;
        value = (at(x0, y0) * (1 - ax) + at(x1, y0) * ax) * (1 - ay) + (at(x0, y1) * (1 - ax) + at(x1, y1) * ax) * ay;
      }
      out.pixels[static_cast<size_t>(oy) * out.width + ox] = static_cast<uint8_t>(std::lround(value));
    }
  }
  return out;
}

namespace {

// The margin is white (255), which continues the light ground only if the picture is already dark
// on light.
GreyImage with_margin(const GreyImage& image, int32_t margin) {
  GreyImage out;
  out.width = image.width + 2 * margin;
  out.height = image.height + 2 * margin;
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 255);
  for (int32_t y = 0; y < image.height; ++y) {
    std::copy_n(image.pixels.begin() + static_cast<ptrdiff_t>(y) * image.width, image.width,
                out.pixels.begin() + (static_cast<ptrdiff_t>(y) + margin) * out.width + margin);
  }
  return out;
}

}  // namespace

GreyImage recognition_grey(const capture::CapturedImage& image) {
  GreyImage grey;
  // Undoing the enlargement first also removes the frame, so its pixels do not weigh in the mean
  // by which dark_on_light decides.
  if (auto small = unreplicate_3x(image)) {
    grey = std::move(*small);
  } else {
    grey = {grey_pixels(image), image.width, image.height};
  }
  grey.pixels = dark_on_light(std::move(grey.pixels));
  return grey;
}

// Works in three steps: rows with ink form bands, bands close together join into lines, and
// exactly one line of notable height may remain. Only then are the columns measured, within that
// line's rows.
std::optional<InkBox> single_line_ink(const GreyImage& image) {
  constexpr uint8_t kInk = 128;
  const int32_t min_ink = std::max(1, image.width / 200);
  const auto row_at = [&](int32_t y) { return image.pixels.data() + static_cast<size_t>(y) * image.width; };
  // Bands of rows holding ink.
  struct Band {
    int32_t top, bottom;  // bottom exclusive
  };
  std::vector<Band> bands;
  for (int32_t y = 0; y < image.height; ++y) {
    const uint8_t* row = row_at(y);
    if (std::count_if(row, row + image.width, [](uint8_t g) { return g < kInk; }) < min_ink) continue;
    if (!bands.empty() && bands.back().bottom == y) {
      ++bands.back().bottom;
    } else {
      bands.push_back({y, y + 1});
    }
  }
  if (bands.empty()) return std::nullopt;
  int32_t tallest = 0;
  for (const Band& b : bands) tallest = std::max(tallest, b.bottom - b.top);
  // A glyph's strokes can leave a blank row or two inside a line; a text's
  // lines are further apart than that.
  const int32_t joined_gap = std::max(1, tallest / 8);
  // With a tallest band of 32 rows, bands at most 4 blank rows apart are joined.
  std::vector<Band> lines;
  for (const Band& b : bands) {
    if (!lines.empty() && b.top - lines.back().bottom <= joined_gap) {
      lines.back().bottom = b.bottom;
    } else {
      lines.push_back(b);
    }
  }
  // Measured again after joining, since a joined line can be taller than any of its bands.
  int32_t line_height = 0;
  for (const Band& l : lines) line_height = std::max(line_height, l.bottom - l.top);
  const Band* line = nullptr;
  for (const Band& l : lines) {
    // Lines below two fifths of the tallest are ignored: beside a line of 30 rows, 11 rows are
    // skipped (55 < 60) but 12 count as a second line.
    if ((l.bottom - l.top) * 5 < line_height * 2) continue;  // a speck or a stray stroke
    if (line != nullptr) return std::nullopt;
    line = &l;
  }
  // The tallest line always passes the test above, so a line has been chosen here. Each row is
  // searched only outside the bounds found so far, and since its band holds ink, left ends up no
  // greater than right.
  int32_t left = image.width, right = -1;
  for (int32_t y = line->top; y < line->bottom; ++y) {
    const uint8_t* row = row_at(y);
    for (int32_t x = 0; x < left; ++x) {
      if (row[x] < kInk) {
        left = x;
        break;
      }
    }
    for (int32_t x = image.width - 1; x > right; --x) {
      if (row[x] < kInk) {
        right = x;
        break;
      }
    }
  }
  const InkBox box{left, line->top, right - left + 1, line->bottom - line->top};
  if (box.width > kMaxLineAspect * box.height) return std::nullopt;
  return box;
}

// The box must lie inside the image and have a height above zero, as the one from single_line_ink
// does.
GreyImage prepare_line(const GreyImage& image, const InkBox& ink, int32_t ink_height, int32_t image_height) {
  GreyImage cut;
  cut.width = ink.width;
  cut.height = ink.height;
  cut.pixels.reserve(static_cast<size_t>(ink.width) * ink.height);
  for (int32_t y = ink.y; y < ink.y + ink.height; ++y) {
    const auto row = image.pixels.begin() + static_cast<ptrdiff_t>(y) * image.width + ink.x;
    cut.pixels.insert(cut.pixels.end(), row, row + ink.width);
  }
  // Ink 5 rows tall with a target of 32 would need a factor of 6.4; the cap makes it 4, so the cut
  // is 20 rows tall and gets margins of 14 in a picture 48 tall.
  const double factor = std::min(static_cast<double>(ink_height) / ink.height, kMaxEnlargement);
  if (ink.height != ink_height) cut = resample(cut, factor);
  // A cut taller than the picture gets no margin, and the output then takes the cut's height.
  const int32_t top = std::max(0, (image_height - cut.height) / 2);
  GreyImage out;
  out.width = cut.width + 2 * top;
  out.height = std::max(image_height, cut.height);
  out.pixels.assign(static_cast<size_t>(out.width) * out.height, 255);
  for (int32_t y = 0; y < cut.height; ++y) {
    std::copy_n(cut.pixels.begin() + static_cast<ptrdiff_t>(y) * cut.width, cut.width,
                out.pixels.begin() + (static_cast<ptrdiff_t>(y) + top) * out.width + top);
  }
  return out;
}

GreyImage prepare_for_recognition(const capture::CapturedImage& image, int32_t line_height) {
  return prepare_for_recognition(recognition_grey(image), line_height);
}

// Without ink there is no size to scale by, so the picture only gets its margin. For a line height
// of 24, ink 48 rows tall is halved and framed by 12 pixels, while ink of 25 rows (factor 0.96)
// keeps its size.
GreyImage prepare_for_recognition(GreyImage grey, int32_t line_height) {
  if (const int32_t ink = ink_line_height(grey); ink > 0) {
    const double factor = std::min(static_cast<double>(line_height) / ink, kMaxEnlargement);
    // Near the size already: resampling would only blur.
    if (factor < 0.92 || factor > 1.08) grey = resample(grey, factor);
  }
  return with_margin(grey, std::max(8, line_height / 2));
}

// Compares twice the sum with 255 per pixel, which avoids a division; a mean of exactly half is
// kept. An inverted picture has a mean above half, so a second call changes nothing.
std::vector<uint8_t> dark_on_light(std::vector<uint8_t> grey) {
  uint64_t sum = 0;
  for (uint8_t g : grey) sum += g;
  if (grey.empty() || sum * 2 >= uint64_t{255} * grey.size()) return grey;
  for (uint8_t& g : grey) g = static_cast<uint8_t>(255 - g);
  return grey;
}

}  // namespace ocr
