#pragma once
// The recogniser as the worker holds it: checked once at start, then loaded
// only while a game runs. A loaded Tesseract engine holds about 45 MB that an
// idle program has no use for.

#include <functional>
#include <memory>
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
  // Loads the engine first when it is not loaded; a failure to load is the
  // reading's failure, and the next reading tries again.
  base::Result<std::string> recognize(const capture::CapturedImage& image) override;
  base::Result<std::string> recognize_until(const capture::CapturedImage& image,
                                            const std::function<bool(std::string_view)>& accepted) override;

  // Loads the engine ahead of the first reading (a game has started).
  void load();
  // Lets the engine go and hands the freed memory back to the system.
  void unload();
  bool loaded() const { return engine_ != nullptr; }

 private:
  OnDemandOcr(OcrFactory factory, std::string lang) : factory_(std::move(factory)), lang_(std::move(lang)) {}
  base::Result<void> ensure_loaded();

  OcrFactory factory_;
  std::string lang_;
  std::unique_ptr<ocr::OcrEngine> engine_;
};

// Returns the heap's free pages to the system (where the C library can).
void return_free_heap_memory();

}  // namespace app
