#include "web_panel/diagnostics.h"

namespace web_panel {

std::string recogniser_status_line(bool ready) {
  return std::string("Windows OCR 状态: ") + (ready ? "正常就绪 (zh-Hans-CN)" : "未就绪（缺少系统中文 OCR 语言包）");
}

}  // namespace web_panel
