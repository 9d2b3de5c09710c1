// How well card titles are read at the screen sizes players use: every sample
// title drawn with its description on a whole-screen choice, at 900p to
// 2160p, in a sans and a serif face, over a plain and a busy scene; each one
// captured from the X screen, enhanced, read by Tesseract and matched at the
// shipped settings' threshold.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture.h"
#include "config/config.h"
#include "matcher/database.h"
#include "ocr/card_titles.h"
#include "ocr/choice_render.h"
#include "ocr/ocr.h"
// Xlib's macros must come after the headers above.
#include "capture/test_window_linux.h"

namespace ocr {
namespace {

struct Screen {
  int w, h;
};

constexpr Screen kScreens[] = {{1600, 900}, {1920, 1080}, {2560, 1440}, {3840, 2160}};

config::Config shipped_settings() {
  std::ifstream in(std::string(VORLINK_SOURCE_DIR) + "/resources/config.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = config::parse_config(text.str());
  if (!parsed) ADD_FAILURE() << parsed.error();
  return parsed ? parsed.value() : config::Config{};
}

TEST(OcrAccuracy, TitlesAreReadRightAtEveryCommonScreenSize) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
  auto created = create_engine();
  ASSERT_TRUE(created.ok()) << created.error();
  OcrEngine& engine = *created.value();
  const auto loaded = test_cards::load_sample_database(VORLINK_SOURCE_DIR);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const matcher::AugmentDatabase& db = loaded.value();
  const config::Config settings = shipped_settings();
  std::vector<test_cards::ChoiceCard> cards;
  for (const auto& [id, meta] : db.augments) cards.push_back({meta.name, meta.desc});
  ASSERT_GE(cards.size(), 20u);

  int read = 0, right = 0;
  std::vector<std::string> wrong;
  std::string misses;
  for (const Screen& screen : kScreens) {
    test_x11::TestWindow window(0, 0, screen.w, screen.h);
    for (const auto face : {test_cards::Face::Sans, test_cards::Face::Serif}) {
      for (const auto backdrop : {test_cards::Backdrop::Plain, test_cards::Backdrop::Busy}) {
        const std::string scene = std::to_string(screen.w) + "x" + std::to_string(screen.h) + " " +
                                  test_cards::face_name(face) +
                                  (backdrop == test_cards::Backdrop::Busy ? " busy" : " plain");
        // Four-card and three-card choices by turns, as rerolls and the game show them.
        size_t next = 0;
        for (bool four = true; next < cards.size(); four = !four) {
          const auto& regions = four ? settings.card_regions_4 : settings.card_regions;
          const auto rects = test_cards::layout_rects(regions, screen.w, screen.h);
          std::vector<test_cards::ChoiceCard> shown;
          for (size_t slot = 0; slot < rects.size(); ++slot) shown.push_back(cards[(next + slot) % cards.size()]);
          window.paint(test_cards::render_choice(screen.w, screen.h, rects, shown, {face, backdrop}));
          for (size_t slot = 0; slot < rects.size() && next + slot < cards.size(); ++slot) {
            const auto captured = capture::capture_rect(rects[slot]);
            ASSERT_TRUE(captured.ok()) << captured.error();
            const auto text = engine.recognize(capture::upscale_2x_enhance(*captured));
            ASSERT_TRUE(text.ok()) << text.error();
            const auto match = db.match_ocr_text(text.value(), settings.min_match_score);
            ++read;
            if (match && match->name == shown[slot].title) {
              ++right;
            } else if (match) {
              wrong.push_back(scene + ": " + shown[slot].title + " as " + match->name);
            } else {
              misses += scene + ": " + shown[slot].title + " -> \"" + text.value() + "\"\n";
            }
          }
          next += rects.size();
        }
      }
    }
  }
  std::printf("titles read: %d, right: %d, wrong: %zu\n%s", read, right, wrong.size(), misses.c_str());
  // A wrong badge is worse than none: not one is allowed. Tesseract's model
  // still misreads a glyph or two of a few titles (荆棘 in the serif face most
  // often); the worker's next look at the same choice gets another chance.
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  EXPECT_GE(right * 100, read * 99) << misses;
}

}  // namespace
}  // namespace ocr
