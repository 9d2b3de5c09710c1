#pragma once
// Text recognition of prepared screen images. The worker creates one engine
// at start and uses it from its own thread only; without one, card
// recognition stays off.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "capture/capture.h"

namespace ocr {

class OcrEngine {
 public:
  virtual ~OcrEngine() = default;

  // The language the engine recognises, as the engine names it.
  virtual const std::string& lang() const = 0;

  // The recognised text in UTF-8, lines joined by one space; an image in which
  // nothing is recognised gives the empty text. A failure leaves the engine usable.
  virtual base::Result<std::string> recognize(const capture::CapturedImage& image) = 0;

  // As recognize, for a text the caller can judge (a card title against the
  // known titles): an engine that can read the image in more than one way
  // reads it again while `accepted` turns its reading down, and hands out the
  // first reading accepted, or else the first that holds any text. An engine
  // with one way of reading reads once.
  virtual base::Result<std::string> recognize_until(const capture::CapturedImage& image,
                                                    const std::function<bool(std::string_view)>& accepted) {
    static_cast<void>(accepted);
    return recognize(image);
  }

  // The characters (UTF-8) that card titles are drawn in. Judged readings,
  // which are how titles are read, then recognise these characters only;
  // other readings (a card's description) recognise any. Empty: no limit.
  // An engine that cannot limit what it recognises ignores the call.
  virtual void set_title_characters(std::string characters) { static_cast<void>(characters); }
};

// The platform's recogniser for simplified Chinese, or the user-facing error
// that names what is missing.
base::Result<std::unique_ptr<OcrEngine>> create_engine();

// The text as the engine hands it out: each run of line breaks and the
// blanks around it becomes one space, and blanks at both ends are dropped.
std::string tidy_recognized_text(std::string_view raw);

// Luma of each pixel (299 R + 587 G + 114 B, rounded, over 1000) row by row:
// what a single-channel recogniser reads.
std::vector<uint8_t> grey_pixels(const capture::CapturedImage& image);

// A single-channel image, row by row.
struct GreyImage {
  std::vector<uint8_t> pixels;
  int32_t width = 0;
  int32_t height = 0;

  bool operator==(const GreyImage&) const = default;
};

// The capture's grey picture at its own size when it is one enlarged three
// times by pixel replication inside a uniform 20-pixel frame (what
// capture::upscale_2x_enhance makes), read straight from the enlarged pixels;
// nothing otherwise.
std::optional<GreyImage> unreplicate_3x(const capture::CapturedImage& image);

// The height in pixels of the tallest run of rows holding dark pixels (ink on a
// light ground): the height of one line of text; 0 when nothing is dark.
int32_t ink_line_height(const GreyImage& image);

// The image resampled by the factor (each output pixel the mean of the source
// area it covers when shrinking, bilinear when enlarging), at least 1 x 1.
GreyImage resample(const GreyImage& image, double factor);

// What the recogniser is given for a capture: grey, dark text on light, one
// line of text about line_height pixels tall (enlarged at most 4 times: the
// strokes of thinner ink are no legible text), inside a light margin.
GreyImage prepare_for_recognition(const capture::CapturedImage& image, int32_t line_height);
// The same from the capture's recognition_grey.
GreyImage prepare_for_recognition(GreyImage grey, int32_t line_height);

// The capture as the recogniser reads it, before any scaling: grey (the 3x
// replication undone), dark text on light.
GreyImage recognition_grey(const capture::CapturedImage& image);

// A rectangle of an image.
struct InkBox {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;

  bool operator==(const InkBox&) const = default;
};

// Where the ink of an image holding a single line of text lies: the rows of
// its one band of inked rows, the columns inked within them. Nothing when the
// image holds no ink, or two bands or more apart by blank rows (a text of
// several lines), or ink more than 24 times wider than tall (a bar, a border);
// specks much lower than the line are not counted.
std::optional<InkBox> single_line_ink(const GreyImage& image);

// One line of text as the recogniser reads it in one go: the ink box cut out
// and scaled to ink_height pixels tall (enlarged at most 4 times), centred in
// a light picture exactly image_height tall, with as much light margin at
// both sides as above.
GreyImage prepare_line(const GreyImage& image, const InkBox& ink, int32_t ink_height, int32_t image_height);

// Tesseract reads dark text on a light ground; Windows' recogniser reads
// either. A mostly dark image (mean below half) is inverted, any other is
// left as it is.
std::vector<uint8_t> dark_on_light(std::vector<uint8_t> grey);

}  // namespace ocr
