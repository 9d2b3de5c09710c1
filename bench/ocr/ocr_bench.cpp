// One augment-choice round as the worker runs it: four card rectangles
// grabbed from the X screen, enhanced, read by OCR in the titles' characters
// and matched, with the cards drawn in windows at the 1080p four-card
// layout. Reports the median time per card and per round, the process's CPU
// time beside the wall time. The targets: a round under 35 ms on one core,
// and CPU time equal to wall time (recognition never spreads over other
// cores, which the game needs):
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 2 build/release/bench/ocr/bench_ocr

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "capture/capture.h"
#include "matcher/database.h"
#include "matcher/text_match.h"
#include "ocr/card_render.h"
#include "ocr/card_titles.h"
#include "ocr/ocr.h"
// Xlib's macros must come after the headers above.
#include "capture/test_window_linux.h"

namespace {

constexpr float kMinMatchScore = 0.6f;

struct Scene {
  std::unique_ptr<ocr::OcrEngine> engine;
  matcher::AugmentDatabase db;
  std::vector<std::unique_ptr<test_x11::TestWindow>> cards;
};

std::unique_ptr<Scene> g_scene;

Scene& scene() {
  if (!g_scene) {
    auto s = std::make_unique<Scene>();
    auto engine = ocr::create_engine();
    auto db = test_cards::load_sample_database(VORLINK_SOURCE_DIR);
    if (!engine || !db) {
      std::fprintf(stderr, "%s\n", !engine ? engine.error().c_str() : db.error().c_str());
      std::exit(1);
    }
    s->engine = std::move(engine.value());
    s->db = std::move(db.value());
    // As the worker hands them over when a game starts.
    s->engine->set_title_characters(matcher::title_characters(s->db));
    const auto titles = test_cards::titles_of(s->db);
    for (size_t slot = 0; slot < 4; ++slot) {
      const auto& rect = test_cards::kCardRects[slot];
      s->cards.push_back(std::make_unique<test_x11::TestWindow>(rect.x, rect.y, rect.w, rect.h));
      s->cards.back()->paint(test_cards::render_card(titles[slot * 7 % titles.size()], rect.w, rect.h,
                                                     test_cards::style_for(slot)));
    }
    g_scene = std::move(s);
  }
  return *g_scene;
}

bool read_card(Scene& s, const config::ScreenRect& rect) {
  const auto captured = capture::capture_rect(rect);
  if (!captured) return false;
  const auto matches = [&](std::string_view t) { return s.db.match_ocr_text(t, kMinMatchScore).has_value(); };
  const auto text = s.engine->recognize_until(capture::upscale_2x_enhance(*captured), matches);
  return text && matches(text.value());
}

void BM_Card(benchmark::State& state) {
  Scene& s = scene();
  int64_t matched = 0;
  for (auto _ : state) matched += read_card(s, test_cards::kCardRects[1]) ? 1 : 0;
  state.counters["matched"] = benchmark::Counter(static_cast<double>(matched), benchmark::Counter::kAvgIterations);
}

void BM_Round(benchmark::State& state) {
  Scene& s = scene();
  int64_t matched = 0;
  for (auto _ : state) {
    for (const auto& rect : test_cards::kCardRects) matched += read_card(s, rect) ? 1 : 0;
  }
  state.counters["matched"] = benchmark::Counter(static_cast<double>(matched), benchmark::Counter::kAvgIterations);
}

// The steps of one card on their own.
void BM_CaptureOnly(benchmark::State& state) {
  scene();
  for (auto _ : state) benchmark::DoNotOptimize(capture::capture_rect(test_cards::kCardRects[0]));
}

void BM_EnhanceOnly(benchmark::State& state) {
  scene();
  const auto captured = capture::capture_rect(test_cards::kCardRects[0]);
  for (auto _ : state) benchmark::DoNotOptimize(capture::upscale_2x_enhance(*captured));
}

void BM_TitleChanged(benchmark::State& state) {
  scene();
  const auto a = capture::capture_rect(test_cards::kCardRects[0]);
  const auto b = capture::capture_rect(test_cards::kCardRects[1]);
  for (auto _ : state) benchmark::DoNotOptimize(capture::title_changed(*a, *b, 18.0f));
}

BENCHMARK(BM_Card)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()
    ->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_Round)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()
    ->Repetitions(9)->ReportAggregatesOnly(true);
BENCHMARK(BM_CaptureOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EnhanceOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TitleChanged)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "bench_ocr needs an X display: run it under xvfb-run\n");
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  g_scene.reset();  // the engine is ended before Tesseract's caches are torn down
  return 0;
}
