// Until the Windows OCR engine is written, the worker runs without card
// recognition and says so. Delete this file when the engine's own file lands.

#include "ocr/ocr.h"

namespace ocr {

base::Result<std::unique_ptr<OcrEngine>> create_engine() {
  return base::err("Windows 文字识别引擎尚未接入");
}

}  // namespace ocr
