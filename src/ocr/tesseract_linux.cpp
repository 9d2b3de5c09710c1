// Tesseract with its simplified-Chinese data (Debian: tesseract-ocr-chi-sim).

#include <omp.h>
#include <tesseract/baseapi.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>

#include "ocr/ocr.h"

namespace ocr {
namespace {

constexpr const char* kLanguage = "chi_sim";
// Resolution Tesseract assumes for screen captures; without one it guesses
// and warns on every image.
constexpr int kAssumedDpi = 300;
// The height of the network input of the simplified-Chinese model: a single
// line handed over at exactly this height is read without rescaling.
constexpr int32_t kModelLineHeight = 48;
// How tall the ink of a single line is drawn inside that height, first and
// while the readings before found nothing: measured over every sample title
// drawn at 900p to 2160p in a sans and a serif face over a plain and a busy
// scene, ink heights 26 to 38 (32 read 99.5 % right, 30 99.1 %, 28 98.9 %,
// 36 98.2 %; never a wrong title).
constexpr int32_t kLineInkHeights[] = {32, 28};
// The same for a reading the caller judges: a smaller line costs the network
// less, and the few titles it misreads are read again larger (all 1088
// sample titles right, about one in a hundred read twice).
constexpr int32_t kJudgedLineInkHeights[] = {28, 32, 30};
// Text of several lines (a card's description) is read as a block of text,
// its lines brought to these heights (measured the same way over titles read
// as blocks, heights 20 to 60: 24 read best).
constexpr int32_t kBlockLineHeights[] = {24, 20, 28};

// Tesseract parallelises its network with OpenMP and asks for a fixed team
// size, which a thread count setting does not bound. Beside a running game one
// recognition must cost one core, whatever the user's OpenMP settings say:
// with no active parallel level allowed, every parallel region runs on the
// calling thread alone.
void use_one_thread() {
  omp_set_dynamic(0);
  omp_set_max_active_levels(0);
  omp_set_num_threads(1);
}

// Where the language data was looked for, as well as can be told.
std::string data_dir_hint(tesseract::TessBaseAPI& api) {
  const char* prefix = std::getenv("TESSDATA_PREFIX");
  if (prefix != nullptr && *prefix != '\0') return prefix;
  const char* tried = api.GetDatapath();
  if (tried != nullptr && *tried != '\0') return tried;
  return "Tesseract 的默认数据目录";
}

class TesseractOcr final : public OcrEngine {
 public:
  TesseractOcr() = default;
  ~TesseractOcr() override { api_.End(); }

  base::Result<void> init() {
    use_one_thread();
    if (api_.Init(nullptr, kLanguage, tesseract::OEM_LSTM_ONLY) != 0) {
      return base::err("初始化 Tesseract OCR 失败（请确认已安装简体中文语言数据 chi_sim.traineddata，"
                       "Debian 软件包 tesseract-ocr-chi-sim）: 无法从 " + data_dir_hint(api_) +
                       " 加载 chi_sim.traineddata");
    }
    // Images reach Tesseract as dark text on light, so its second, inverted
    // pass is not needed.
    api_.SetVariable("tessedit_do_invert", "0");
    lang_ = kLanguage;
    return base::ok();
  }

  const std::string& lang() const override { return lang_; }

  base::Result<std::string> recognize(const capture::CapturedImage& image) override {
    std::lock_guard lock(mutex_);
    limit_characters_to("");
    return read(image, kLineInkHeights, [](std::string_view text) { return !text.empty(); });
  }

  base::Result<std::string> recognize_until(const capture::CapturedImage& image,
                                            const std::function<bool(std::string_view)>& accepted) override {
    std::lock_guard lock(mutex_);
    limit_characters_to(title_characters_);
    return read(image, kJudgedLineInkHeights, accepted);
  }

  void set_title_characters(std::string characters) override {
    std::lock_guard lock(mutex_);
    title_characters_ = std::move(characters);
  }

 private:
  // Reads at one size after the other until a reading is accepted. Now and
  // then the model finds nothing at all in a clean text at one size, or
  // misreads a glyph, and reads it right a little smaller or larger.
  base::Result<std::string> read(const capture::CapturedImage& image, std::span<const int32_t> line_ink_heights,
                                 const std::function<bool(std::string_view)>& accepted) {
    if (image.width < 1 || image.height < 1 ||
        image.data.size() != static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4) {
      return base::err("SetImage 失败: 图像为空或尺寸与数据长度不符");
    }
    use_one_thread();
    const GreyImage grey = recognition_grey(image);
    const auto line = single_line_ink(grey);
    const std::span<const int32_t> heights = line ? line_ink_heights : std::span<const int32_t>(kBlockLineHeights);
    std::optional<std::string> first_text;
    for (const int32_t height : heights) {
      // A card title: one line, handed over as the model's input line, with
      // no layout analysis (which finds its own, looser line box). Several
      // lines (a description strip) are one block; a single-line layout would
      // misread them.
      auto text = line ? read_as(prepare_line(grey, *line, height, kModelLineHeight), tesseract::PSM_RAW_LINE)
                       : read_as(prepare_for_recognition(grey, height), tesseract::PSM_SINGLE_BLOCK);
      if (!text) return text;
      if (accepted(text.value())) return text;
      if (!first_text && !text.value().empty()) first_text = std::move(text).value();
    }
    return first_text.value_or(std::string());
  }

  // Tesseract takes the character list up afresh at every recognition, so
  // the variable set now holds for the readings that follow; the empty list
  // lifts the limit.
  void limit_characters_to(const std::string& characters) {
    if (characters == applied_characters_) return;
    api_.SetVariable("tessedit_char_whitelist", characters.c_str());
    applied_characters_ = characters;
  }

  base::Result<std::string> read_as(const GreyImage& grey, tesseract::PageSegMode layout) {
    api_.SetPageSegMode(layout);
    api_.SetImage(grey.pixels.data(), grey.width, grey.height, 1, grey.width);
    api_.SetSourceResolution(kAssumedDpi);
    if (api_.Recognize(nullptr) != 0) {
      api_.Clear();
      return base::err("Recognize 失败: Tesseract 未能完成识别");
    }
    std::unique_ptr<char[]> text(api_.GetUTF8Text());
    api_.Clear();
    if (!text) return base::err("读取 OCR 文本失败: Tesseract 未返回文本");
    return tidy_recognized_text(text.get());
  }

  std::mutex mutex_;
  tesseract::TessBaseAPI api_;
  std::string lang_;
  std::string title_characters_;
  std::string applied_characters_;
};

}  // namespace

base::Result<std::unique_ptr<OcrEngine>> create_engine() {
  auto engine = std::make_unique<TesseractOcr>();
  if (auto ready = engine->init(); !ready) return base::err(ready.error());
  return std::unique_ptr<OcrEngine>(std::move(engine));
}

}  // namespace ocr
