#pragma once
// The recogniser as the worker holds it: checked once at start, then loaded
// only while a game runs. A loaded Tesseract engine holds about 45 MB that an
// idle program has no use for.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "ocr/ocr.h"

namespace app {

using OcrFactory = std::function<base::Result<std::unique_ptr<ocr::OcrEngine>>()>;

class OnDemandOcr final : public ocr::OcrEngine {
 public:
  // Makes one engine to learn that recognition works and which language it
  // reads, and lets it go again; the factory's error when it cannot.
  static base::Result<std::unique_ptr<OnDemandOcr>> probe(OcrFactory factory);

  const std::string& lang() const override { return lang_; }
  // Loads the engine first when it is not loaded. A failure to load is the
  // reading's failure; once loading has failed, readings fail with the same
  // error without trying again until the engine is let go (the game is over).
  base::Result<std::string> recognize(const capture::CapturedImage& image) override;
  base::Result<std::string> recognize_until(const capture::CapturedImage& image,
                                            const std::function<bool(std::string_view)>& accepted) override;
  // Kept, and handed to every engine loaded from now on.
  void set_title_characters(std::string characters) override;

  // Loads the engine ahead of the first reading (a game has started); the
  // reason when it cannot be loaded.
  base::Result<void> load();
  // Lets the engine go and hands the freed memory back to the system; the
  // next reading or load tries afresh.
  void unload();
  bool loaded() const { return engine_ != nullptr; }
  // False once loading has failed, until the engine is let go.
  bool usable() const { return !load_error_.has_value(); }

 private:
  OnDemandOcr(OcrFactory factory, std::string lang) : factory_(std::move(factory)), lang_(std::move(lang)) {}
  base::Result<void> ensure_loaded();

  OcrFactory factory_;
  std::string lang_;
  std::string title_characters_;
  std::unique_ptr<ocr::OcrEngine> engine_;
  std::optional<std::string> load_error_;  // why the engine could not be loaded
};

// Returns the heap's free pages to the system (where the C library can).
void return_free_heap_memory();

}  // namespace app
