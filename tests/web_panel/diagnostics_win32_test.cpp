// The diagnostics report names the recogniser that reads the cards on Windows.

#include <gtest/gtest.h>

#include "web_panel/diagnostics.h"

namespace web_panel {
namespace {

TEST(RecogniserStatusLine, NamesWindowsOcrAndItsLanguagePack) {
  EXPECT_EQ(recogniser_status_line(true), "Windows OCR 状态: 正常就绪 (zh-Hans-CN)");
  EXPECT_EQ(recogniser_status_line(false), "Windows OCR 状态: 未就绪（缺少系统中文 OCR 语言包）");
}

}  // namespace
}  // namespace web_panel
