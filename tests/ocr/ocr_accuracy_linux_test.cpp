// How well cards are read at the screen sizes players use: every sample title
// drawn with its description on a whole-screen choice, at 900p to 2160p, in a
// sans and a serif face, over a plain and a busy scene; each card read from
// the X screen the way the worker reads one (its title captured, enhanced,
// read by Tesseract in the titles' alphabet and matched at the shipped
// settings' threshold, and its description read where that match is weak).

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/worker/in_game.h"
#include "app/worker/services.h"
#include "capture/capture.h"
#include "config/config.h"
#include "matcher/database.h"
#include "matcher/text_match.h"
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

// The screen as the worker's screen source reads it.
class XScreen final : public app::ScreenSource {
 public:
  XScreen(int32_t w, int32_t h) : size_{w, h} {}
  platform::ScreenSize primary_screen_size() const override { return size_; }
  base::Result<capture::CapturedImage> capture_rect(const config::ScreenRect& rect) const override {
    return capture::capture_rect(rect);
  }

 private:
  platform::ScreenSize size_;
};

// The engine, counting what it is asked: title readings (each reading a
// judgement is given), and other readings (descriptions).
class CountingEngine final : public OcrEngine {
 public:
  explicit CountingEngine(OcrEngine& engine) : engine_(engine) {}
  const std::string& lang() const override { return engine_.lang(); }
  base::Result<std::string> recognize(const capture::CapturedImage& image) override {
    ++description_reads;
    return engine_.recognize(image);
  }
  base::Result<std::string> recognize_until(const capture::CapturedImage& image,
                                            const std::function<bool(std::string_view)>& accepted) override {
    ++titles;
    return engine_.recognize_until(image, [&](std::string_view text) {
      ++title_reads;
      return accepted(text);
    });
  }
  void set_title_characters(std::string characters) override { engine_.set_title_characters(std::move(characters)); }

  int titles = 0;
  int title_reads = 0;
  int description_reads = 0;

 private:
  OcrEngine& engine_;
};

config::Config shipped_settings() {
  std::ifstream in(std::string(VORLINK_SOURCE_DIR) + "/resources/config.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = config::parse_config(text.str());
  if (!parsed) ADD_FAILURE() << parsed.error();
  return parsed ? parsed.value() : config::Config{};
}

TEST(OcrAccuracy, CardsAreReadRightAtEveryCommonScreenSize) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
  auto created = create_engine();
  ASSERT_TRUE(created.ok()) << created.error();
  CountingEngine engine(*created.value());
  const auto loaded = test_cards::load_sample_database(VORLINK_SOURCE_DIR);
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const matcher::AugmentDatabase& db = loaded.value();
  // As the worker hands them over when a game starts.
  engine.set_title_characters(matcher::title_characters(db));
  const config::Config settings = shipped_settings();
  std::vector<test_cards::ChoiceCard> cards;
  for (const auto& [id, meta] : db.augments) cards.push_back({meta.name, meta.desc});
  ASSERT_GE(cards.size(), 20u);

  int read = 0, right = 0;
  std::vector<std::string> wrong;
  std::string misses;
  for (const Screen& screen : kScreens) {
    test_x11::TestWindow window(0, 0, screen.w, screen.h);
    const XScreen source(screen.w, screen.h);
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
            const auto captured = source.capture_rect(rects[slot]);
            ASSERT_TRUE(captured.ok()) << captured.error();
            const auto match = app::cards::read_card(*captured, rects[slot], screen.h, engine, source, db,
                                                     settings.min_match_score);
            ++read;
            if (match && match->name == shown[slot].title) {
              ++right;
            } else if (match) {
              wrong.push_back(scene + ": " + shown[slot].title + " as " + match->name);
            } else {
              misses += scene + ": " + shown[slot].title + "\n";
            }
          }
          next += rects.size();
        }
      }
    }
  }
  std::printf("cards read: %d, right: %d, wrong: %zu; title readings: %d for %d titles, description readings: %d\n%s",
              read, right, wrong.size(), engine.title_reads, engine.titles, engine.description_reads,
              misses.c_str());
  // A wrong badge is worse than none: not one is allowed. One card in two
  // hundred is left unread for a font or model update, as the worker's next
  // look at the same choice gets another chance.
  EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
  EXPECT_GE(right * 1000, read * 995) << misses;
}

}  // namespace
}  // namespace ocr
