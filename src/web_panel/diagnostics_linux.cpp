#include "web_panel/diagnostics.h"

namespace web_panel {

std::string recogniser_status_line(bool ready) {
  return std::string("Tesseract OCR 状态: ") +
         (ready ? "正常就绪 (chi_sim)" : "未就绪（缺少 Tesseract 简体中文语言数据 chi_sim.traineddata）");
}

}  // namespace web_panel
