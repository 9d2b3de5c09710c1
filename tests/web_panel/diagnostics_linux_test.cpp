// The diagnostics report names the recogniser that reads the cards on Linux.

#include <gtest/gtest.h>

#include "web_panel/diagnostics.h"

namespace web_panel {
namespace {

TEST(RecogniserStatusLine, NamesTesseractAndItsLanguageData) {
  EXPECT_EQ(recogniser_status_line(true), "Tesseract OCR 状态: 正常就绪 (chi_sim)");
  EXPECT_EQ(recogniser_status_line(false), "Tesseract OCR 状态: 未就绪（缺少 Tesseract 简体中文语言数据 chi_sim.traineddata）");
}

}  // namespace
}  // namespace web_panel
