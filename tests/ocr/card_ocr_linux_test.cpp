// The whole road of a card title: drawn on the X screen, captured, enhanced,
// read by Tesseract and matched against the augment titles.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "matcher/database.h"
#include "ocr/card_render.h"
#include "ocr/ocr.h"
// Xlib's macros must come after the headers above.
#include "capture/x11_test_window.h"

namespace ocr {
namespace {

// The titles drawn on the cards.
const std::vector<std::string> kShownTitles = {
    "暴击之力", "寒冰护盾", "疾风步伐", "炽焰灵魂", "不屈意志", "吸血鬼之触",
    "星界跃迁", "狂战士",   "雷霆一击", "坚如磐石", "灵魂收割", "秘术冲击",
    "致命节奏", "幽影之刃", "虚空裂隙", "龙之血脉", "神圣庇护", "无尽饥渴",
    "急速冷却", "荆棘反甲", "月光祝福", "余烬风暴", "钢铁意志", "死亡之舞",
};

// Further titles in the database, many sharing characters with the shown
// ones, so that a misread character can lead to a wrong augment.
const std::vector<std::string> kOtherTitles = {
    "暴击之心", "寒冰之力", "疾风之刃", "炽焰护盾", "不屈之魂", "吸血鬼",
    "星界之力", "狂战之怒", "雷霆之怒", "坚如钢铁", "灵魂虹吸", "秘术护盾",
    "致命一击", "幽影步伐", "虚空之门", "龙之力量", "神圣之光", "无尽之刃",
    "急速射击", "荆棘之甲", "月光之舞", "余烬之心", "钢铁护盾", "死亡之触",
    "猎人本能", "奥术彗星", "天降正义", "治疗之泉", "魔法飞弹", "双刀流",
};

matcher::AugmentDatabase database() {
  matcher::AugmentDatabase db;
  int id = 1001;
  for (const auto* list : {&kShownTitles, &kOtherTitles}) {
    for (const auto& title : *list) db.augments[std::to_string(id++)] = {title, "gold", {}, ""};
  }
  return db;
}

// The four-card layout on a 1920 x 1080 screen (the default card regions).
const config::ScreenRect kCardRects[4] = {
    {221, 423, 298, 48}, {614, 423, 298, 48}, {1008, 423, 298, 48}, {1401, 423, 298, 48}};

// Cards differ a little, as the game's do: text size, colour, position.
test_cards::CardStyle style_for(size_t index) {
  test_cards::CardStyle style;
  style.text_px = 19.0 + static_cast<double>(index % 3) * 2.5;
  if (index % 4 == 1) style.text_rgb[0] = style.text_rgb[1] = style.text_rgb[2] = 1.0;
  if (index % 5 == 2) style.card_rgb[2] = 0.25;
  style.x_shift = static_cast<double>(index % 7) * 3.0 - 9.0;
  return style;
}

// The title matcher's threshold used by the program's settings.
constexpr float kMinMatchScore = 0.6f;

TEST(CardOcr, NearlyEveryDrawnTitleIsMatchedToItsAugment) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
  auto created = create_engine();
  ASSERT_TRUE(created.ok()) << created.error();
  OcrEngine& engine = *created.value();
  const matcher::AugmentDatabase db = database();

  std::vector<std::unique_ptr<test_x11::TestWindow>> cards;
  for (const auto& rect : kCardRects) {
    cards.push_back(std::make_unique<test_x11::TestWindow>(rect.x, rect.y, rect.w, rect.h));
  }

  int right = 0;
  std::vector<std::string> wrong;
  std::string report;
  for (size_t first = 0; first < kShownTitles.size(); first += 4) {
    for (size_t slot = 0; slot < 4; ++slot) {
      cards[slot]->paint(test_cards::render_card(kShownTitles[first + slot], 298, 48,
                                                 style_for(first + slot)));
    }
    for (size_t slot = 0; slot < 4; ++slot) {
      const std::string& title = kShownTitles[first + slot];
      const auto captured = capture::capture_rect(kCardRects[slot]);
      ASSERT_TRUE(captured.ok()) << captured.error();
      const auto text = engine.recognize(capture::upscale_2x_enhance(*captured));
      ASSERT_TRUE(text.ok()) << text.error();
      const auto match = db.match_ocr_text(text.value(), kMinMatchScore);
      report += title + " -> \"" + text.value() + "\" -> " + (match ? match->name : "(none)") + "\n";
      if (match && match->name == title) {
        ++right;
      } else if (match) {
        wrong.push_back(title + " as " + match->name);
      }
    }
  }

  // Tesseract's simplified-Chinese model misreads about one glyph in ten of
  // these titles; the edit-distance score absorbs a single misread glyph of a
  // four-glyph title. The worker accepts a four-card choice with three
  // matches, so 22 of 24 cards (over 90%) keeps nearly every round
  // recognised. A card given to the wrong augment shows a wrong badge, which
  // is worse than none: at most one is tolerated.
  EXPECT_GE(right, 22) << report;
  EXPECT_LE(wrong.size(), 1u) << report;
}

}  // namespace
}  // namespace ocr
