/*
 * Stands in for a real engine and creates it through the factory when first needed. Both readings
 * and load go through ensure_loaded, which uses the engine at hand, repeats a stored error or
 * calls the factory, in that order. unload drops engine and error together, which opens the way
 * for a new attempt.
 */
#include "app/worker/ocr_on_demand.h"

namespace app {

base::Result<std::unique_ptr<OnDemandOcr>> OnDemandOcr::probe(OcrFactory factory) {
  auto engine = factory();
  if (!engine.ok()) return base::err(engine.error());
  std::string lang = engine.value()->lang();
  engine.value().reset();
  return_free_heap_memory();
  return std::unique_ptr<OnDemandOcr>(new OnDemandOcr(std::move(factory), std::move(lang)));
}

base::Result<void> OnDemandOcr::ensure_loaded() {
  if (engine_) return base::ok();
  if (load_error_) return base::err(*load_error_);
  auto engine = factory_();
  if (!engine.ok()) {
    load_error_ = engine.error();
    return base::err(engine.error());
  }
  engine_ = std::move(engine.value());
  // A new engine has not seen characters set while none was loaded, so they are passed on before
  // its first reading.
  engine_->set_title_characters(title_characters_);
  return base::ok();
}

base::Result<std::string> OnDemandOcr::recognize(const capture::CapturedImage& image) {
  if (auto loaded = ensure_loaded(); !loaded.ok()) return base::err(loaded.error());
  return engine_->recognize(image);
}

base::Result<std::string> OnDemandOcr::recognize_until(const capture::CapturedImage& image,
                                                       const std::function<bool(std::string_view)>& accepted) {
  if (auto loaded = ensure_loaded(); !loaded.ok()) return base::err(loaded.error());
  return engine_->recognize_until(image, accepted);
}

void OnDemandOcr::set_title_characters(std::string characters) {
  title_characters_ = std::move(characters);
  if (engine_) engine_->set_title_characters(title_characters_);
}

base::Result<void> OnDemandOcr::load() { return ensure_loaded(); }

void OnDemandOcr::unload() {
  // Reset before the early return: after a failed load there is no engine, and the error would
  // otherwise block later loads.
  load_error_.reset();
  if (!engine_) return;
  engine_.reset();
  return_free_heap_memory();
}

}  // namespace app
