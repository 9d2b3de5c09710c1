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
#include "ocr/card_titles.h"
#include "ocr/ocr.h"
// Xlib's macros must come after the headers above.
#include "capture/test_window_linux.h"

namespace ocr {
namespace {

// The title matcher's threshold used by the program's settings.
constexpr float kMinMatchScore = 0.6f;

TEST(CardOcr, NearlyEveryDrawnTitleIsMatchedToItsAugment) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
  auto created = create_engine();
  ASSERT_TRUE(created.ok()) << created.error();
  OcrEngine& engine = *created.value();
  const auto loaded = test_cards::load_sample_database(VORLINK_SOURCE_DIR);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const matcher::AugmentDatabase& db = loaded.value();
  std::vector<std::string> titles = test_cards::titles_of(db);
  ASSERT_GE(titles.size(), 20u);
  while (titles.size() % 4 != 0) titles.push_back(titles[titles.size() % 4]);

  std::vector<std::unique_ptr<test_x11::TestWindow>> cards;
  for (const auto& rect : test_cards::kCardRects) {
    cards.push_back(std::make_unique<test_x11::TestWindow>(rect.x, rect.y, rect.w, rect.h));
  }

  int right = 0;
  std::vector<std::string> wrong;
  std::string report;
  for (size_t first = 0; first < titles.size(); first += 4) {
    for (size_t slot = 0; slot < 4; ++slot) {
      cards[slot]->paint(test_cards::render_card(titles[first + slot], 298, 48,
                                                 test_cards::style_for(first + slot)));
    }
    for (size_t slot = 0; slot < 4; ++slot) {
      const std::string& title = titles[first + slot];
      const auto captured = capture::capture_rect(test_cards::kCardRects[slot]);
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
  // these titles, and the edit-distance score absorbs a single misread glyph
  // of a four-glyph title, so nearly every card is found; 90% is asked for.
  // The worker accepts a four-card choice with three matched cards, so at that
  // rate about 95% of rounds are recognised at the first look, and the
  // following rounds catch the rest. A card given to the wrong augment shows
  // a wrong badge, which is worse than none: at most one in thirty.
  const size_t cards_read = titles.size();
  EXPECT_GE(static_cast<size_t>(right) * 10, cards_read * 9) << report;
  EXPECT_LE(wrong.size() * 30, cards_read) << report;
}

}  // namespace
}  // namespace ocr
