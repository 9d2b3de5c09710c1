// From an augment choice appearing on the X screen to its badges painted by
// the overlay: the worker's own cycle (test mode, shipped settings, so the
// InGame wait is the default poll_watch_ms) with the real screen capture,
// Tesseract and the real overlay window, over a full-screen game window that
// shows drawn choices. Each choice appears at a random moment of the worker's
// wait; the time runs until the first badge's pixels differ on the root
// window. 50 four-card and 50 three-card choices; median and worst of each,
// with the share of the poll wait, the captures, OCR, matching (and the
// rest of the round) and the overlay's paint. Run OCR on one core:
//   xvfb-run -a -s "-screen 0 1920x1080x24" taskset -c 2 build/release/bench/in_game/bench_in_game
// Targets: median under 300 ms, worst under 500 ms.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <ctime>
#include <unistd.h>
#include <vector>

#include "app/worker/worker.h"
#include "capture/capture.h"
#include "matcher/database.h"
#include "ocr/choice_render.h"
#include "ocr/ocr.h"
#include "base/numeric.h"
#include "platform/screen_metrics.h"
// Xlib's macros must come after the headers above.
#include "capture/test_window_linux.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Nanos = std::chrono::nanoseconds;

constexpr int kChoicesPerLayout = 50;
constexpr double kMedianTargetMs = 300;
constexpr double kWorstTargetMs = 500;

double ms(Nanos d) { return std::chrono::duration<double, std::milli>(d).count(); }

// What the worker thread spent in each part of one cycle.
struct CycleRecord {
  Clock::time_point start, work_end;
  Nanos capture{0}, ocr{0}, ocr_cpu{0};
  int ocr_calls = 0;
  app::WorkerPhase after = app::WorkerPhase::InGame;
};

// The wrappers hold a plain pointer to this struct, so it must outlive the worker state that owns
// them. Once the worker thread runs, it alone touches current, so the wrappers write there without
// the mutex; main reads cycles, and that under the mutex.
struct Shared {
  std::mutex mutex;
  std::vector<CycleRecord> cycles;
  // Filled by the wrappers on the worker thread during the running cycle.
  CycleRecord current;
};

// A tray that shows nothing.
class SilentTray final : public app::TrayControl {
 public:
  void show_balloon(const std::string&, const std::string&) override {}
  void update_state(const std::function<void(app::TrayViewState&)>&) override {}
  void close() override {}
};

// The program's own screen source, its copies timed.
class TimedScreen final : public app::ScreenSource {
 public:
  TimedScreen(std::shared_ptr<app::ScreenSource> real, Shared* shared) : real_(std::move(real)), shared_(shared) {}
  platform::ScreenSize primary_screen_size() const override { return real_->primary_screen_size(); }
  base::Result<capture::CapturedImage> capture_rect(const config::ScreenRect& rect) const override {
    const auto t = Clock::now();
    auto image = real_->capture_rect(rect);
    shared_->current.capture += Clock::now() - t;
    return image;
  }
  std::optional<std::string> read_game_window(bool game_running) const override {
    return real_->read_game_window(game_running);
  }

 private:
  std::shared_ptr<app::ScreenSource> real_;
  Shared* shared_;
};

// CPU time of the calling thread alone, so it has to be read on the thread that does the work.
// Wall time beyond it was spent waiting.
Nanos thread_cpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + Nanos(t.tv_nsec);
}

class TimedOcr final : public ocr::OcrEngine {
 public:
  TimedOcr(std::unique_ptr<ocr::OcrEngine> engine, Shared* shared) : engine_(std::move(engine)), shared_(shared) {}
  const std::string& lang() const override { return engine_->lang(); }
  base::Result<std::string> recognize(const capture::CapturedImage& image) override {
    return timed([&] { return engine_->recognize(image); });
  }
  // The worker reads titles this way: a title read again counts as one call.
  base::Result<std::string> recognize_until(const capture::CapturedImage& image,
                                            const std::function<bool(std::string_view)>& accepted) override {
    return timed([&] { return engine_->recognize_until(image, accepted); });
  }

 private:
  // Runs one reading, charges its wall time, CPU time and one call to the running cycle, and hands
  // the result back untouched, errors included.
  template <class Read>
  base::Result<std::string> timed(Read read) {
    const auto t = Clock::now();
    const Nanos cpu = thread_cpu();
    auto text = read();
    shared_->current.ocr += Clock::now() - t;
    shared_->current.ocr_cpu += thread_cpu() - cpu;
    ++shared_->current.ocr_calls;
    return text;
  }

  std::unique_ptr<ocr::OcrEngine> engine_;
  Shared* shared_;
};

class TimedCommands final : public app::CommandSource {
 public:
  TimedCommands(std::unique_ptr<app::CommandSource> inner, Shared* shared)
      : inner_(std::move(inner)), shared_(shared) {}
  std::optional<tray::TrayCommand> try_take() override { return inner_->try_take(); }
  std::optional<tray::TrayCommand> wait_for(std::chrono::milliseconds timeout) override {
    // The wait marks the end of the cycle's work, so the stamp is taken before blocking. Should a
    // cycle wait more than once, the last stamp stands.
    shared_->current.work_end = Clock::now();
    return inner_->wait_for(timeout);
  }

 private:
  std::unique_ptr<app::CommandSource> inner_;
  Shared* shared_;
};

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Gives the worker a base directory of its own, so the config can be changed without touching the
// source tree. The process id keeps parallel runs apart, and remove_all clears what an earlier
// process with the same id left.
fs::path prepare_base_dir() {
  const fs::path dir = fs::temp_directory_path() / ("vorlink-bench-in-game-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy(fs::path(VORLINK_SOURCE_DIR) / "data", dir / "data", fs::copy_options::recursive);
  std::string config = read_text(fs::path(VORLINK_SOURCE_DIR) / "resources" / "config.json");
  const std::string from = "\"test_mode_champion\": null";
  // The key has to stand in config.json with exactly this spacing and a null value; otherwise find
  // returns npos and replace throws std::out_of_range.
  config.replace(config.find(from), from.size(), "\"test_mode_champion\": \"黑暗之女\"");
  std::ofstream(dir / "config.json", std::ios::binary) << config;
  return dir;
}

struct Figure {
  Nanos total{0}, wait{0}, capture{0}, ocr{0}, ocr_cpu{0}, match{0}, paint{0};
  int ocr_calls = 0;
};

// Sorts its own copy, so the caller's order is kept. For an even count it picks the upper of the
// two middle values: of 50 figures, index 25, the 26th smallest. The list must not be empty.
Nanos median_of(std::vector<Nanos> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void report(const char* layout, const std::vector<Figure>& figures) {
  std::vector<Nanos> total, wait, capture, ocr, ocr_cpu, match, paint;
  int calls = 0;
  for (const auto& f : figures) {
    total.push_back(f.total), wait.push_back(f.wait), capture.push_back(f.capture);
    ocr.push_back(f.ocr), ocr_cpu.push_back(f.ocr_cpu), match.push_back(f.match), paint.push_back(f.paint);
    calls += f.ocr_calls;
  }
  // The slowest choice is kept as a whole figure, so its parts belong together. The medians of the
  // parts are each taken on their own and need not add up to the median total.
  const auto worst = *std::max_element(figures.begin(), figures.end(),
                                       [](const Figure& a, const Figure& b) { return a.total < b.total; });
  std::printf("%s choice, %zu choices: choice on screen -> badges painted\n", layout, figures.size());
  std::printf("  median %7.1f ms   (target < %.0f ms)  %s\n", ms(median_of(total)), kMedianTargetMs,
              ms(median_of(total)) < kMedianTargetMs ? "ok" : "MISSED");
  std::printf("  worst  %7.1f ms   (target < %.0f ms)  %s\n", ms(worst.total), kWorstTargetMs,
              ms(worst.total) < kWorstTargetMs ? "ok" : "MISSED");
  std::printf("  medians of the parts: poll wait %.1f, captures %.1f, OCR %.1f, matching and the rest of the round "
              "%.1f, overlay paint %.1f ms\n",
              ms(median_of(wait)), ms(median_of(capture)), ms(median_of(ocr)), ms(median_of(match)),
              ms(median_of(paint)));
  std::printf("  OCR: median CPU time %.1f ms of its %.1f ms (the rest is waiting for the core), %.1f readings "
              "per choice\n",
              ms(median_of(ocr_cpu)), ms(median_of(ocr)), static_cast<double>(calls) / figures.size());
  std::printf("  the worst one:        poll wait %.1f, captures %.1f, OCR %.1f (CPU %.1f, %d readings), matching and "
              "the rest of the round %.1f, overlay paint %.1f ms\n",
              ms(worst.wait), ms(worst.capture), ms(worst.ocr), ms(worst.ocr_cpu), worst.ocr_calls, ms(worst.match),
              ms(worst.paint));
  std::fflush(stdout);
}

// Whether any pixel of the band differs from the same pixels of the picture.
bool differs(const capture::CapturedImage& picture, const config::ScreenRect& band) {
  auto shot = capture::capture_rect(band);
  if (!shot.ok()) return false;
  for (int32_t y = 0; y < band.h; ++y) {
    // Both pictures have four bytes per pixel, but the grab starts at the band's corner while the
    // picture covers the whole screen. With a picture 1920 wide and a band at x 100, y 200, row 3
    // starts at byte (203 * 1920 + 100) * 4 = 1559440 of the picture.
    const uint8_t* screen_row = shot->data.data() + static_cast<size_t>(y) * band.w * 4;
    const uint8_t* picture_row =
        picture.data.data() + (static_cast<size_t>(band.y + y) * picture.width + band.x) * 4;
    for (int32_t x = 0; x < band.w; ++x) {
      // The fourth byte is ignored, so a difference there alone does not count as paint.
      for (int c = 0; c < 3; ++c) {
        if (screen_row[x * 4 + c] != picture_row[x * 4 + c]) return true;
      }
    }
  }
  return false;
}

// Polls with 1 ms sleeps, so a moment measured with it can be late by that plus the cost of
// done(). The last call catches a change made during the final sleep.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = Clock::now() + limit;
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace

int main() {
  if (std::getenv("DISPLAY") == nullptr) {
    std::fprintf(stderr, "bench_in_game needs an X display: run it under xvfb-run\n");
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const fs::path base = prepare_base_dir();
  const auto size = platform::primary_screen_size();
  Shared shared;

  test_x11::TestWindow game(0, 0, size.width, size.height, "League of Legends (TM) Client");
  const test_cards::ChoiceStyle style{};
  const capture::CapturedImage empty_scene = test_cards::render_choice(size.width, size.height, {}, {}, style);
  game.paint(empty_scene);
  game.focus();

  tray::CommandSender stop;
  app::WorkerServices services = app::real_services(app::UiProxy{});
  services.base_dir = base;
  services.screen = std::make_shared<TimedScreen>(services.screen, &shared);
  services.create_ocr = [&shared]() -> base::Result<std::unique_ptr<ocr::OcrEngine>> {
    auto engine = ocr::create_engine();
    if (!engine.ok()) return base::err(engine.error());
    return std::unique_ptr<ocr::OcrEngine>(std::make_unique<TimedOcr>(std::move(engine.value()), &shared));
  };
  // No tray: the real one waits for the desktop's UI loop, which the benchmark does not run.
  services.spawn_tray = [](app::TrayViewState, tray::CommandSender) -> base::Result<std::unique_ptr<app::TrayControl>> {
    return std::unique_ptr<app::TrayControl>(std::make_unique<SilentTray>());
  };
  // Kept by value, because the field it came from is replaced next; calling through the field
  // would make the new function call itself.
  auto make_channel = services.create_command_channel;
  services.create_command_channel = [&, make_channel] {
    app::CommandChannel channel = make_channel();
    stop = channel.sender;
    channel.source = std::make_unique<TimedCommands>(std::move(channel.source), &shared);
    return channel;
  };
  auto [ready_tx, ready_rx] = base::bounded_channel<std::monostate>(1);
  std::unique_ptr<app::WorkerState> state = app::startup(std::move(services), std::move(ready_tx));
  // On failure the directory stays, so the log named in the message can still be read.
  if (!state || !state->ocr) {
    std::fprintf(stderr, "the worker did not start with a recogniser: see %s\n", (base / "helper.log").c_str());
    return 1;
  }
  // Taken before the worker thread starts, because from then on run_cycle uses the state and main
  // must not read it.
  const config::Config settings = state->config;
  const auto db = state->db;
  std::printf("screen %dx%d, poll_watch_ms %llu, poll_shown_ms %llu, OCR %s\n", size.width, size.height,
              static_cast<unsigned long long>(settings.poll_watch_ms),
              static_cast<unsigned long long>(settings.poll_shown_ms), state->ocr->lang().c_str());

  std::thread worker([&] {
    for (;;) {
      {
        // The lock is released before run_cycle and taken again after it, so main can look at the
        // finished cycles while one is running.
        std::lock_guard lock(shared.mutex);
        shared.current = CycleRecord{};
        shared.current.start = Clock::now();
      }
      const app::CycleEnd end = app::run_cycle(*state);
      std::lock_guard lock(shared.mutex);
      // A cycle that never reached wait_for has no stamp; without this, work_end - start would
      // come out hugely negative.
      if (shared.current.work_end == Clock::time_point{}) shared.current.work_end = Clock::now();
      shared.current.after = state->phase;
      shared.cycles.push_back(shared.current);
      if (end == app::CycleEnd::Quit) return;
    }
  });

  std::vector<test_cards::ChoiceCard> cards;
  for (const auto& [id, meta] : db->augments) cards.push_back({meta.name, meta.desc});
  // A fixed seed repeats the same delays on each run. The 32-bit product wraps, and the shift
  // drops the low bits, which vary least in such a generator. The first value is 342300, a delay
  // of 342.3 ms if the poll wait is 1000 ms.
  uint32_t random = 12345u;
  auto next_random = [&random] { return (random = random * 1664525u + 1013904223u) >> 8; };
  int failures = 0;

  for (const bool four : {true, false}) {
    const auto& regions = four ? settings.card_regions_4 : settings.card_regions;
    const auto rects = test_cards::layout_rects(regions, size.width, size.height);
    const int32_t dy = base::f32_to_i32(base::round_half_away(static_cast<float>(size.height) *
                                                              settings.badge_y_offset_ratio));
    // The strip where the first card's badge is looked for, clamped to stay on the screen. On a
    // 1080-pixel screen a ratio of -0.05 gives dy = -54, so a card at y 40 gets its band at y 0
    // instead of -14.
    const config::ScreenRect band{rects[0].x, std::max(rects[0].y + dy, 0), rects[0].w, 24};
    std::vector<Figure> figures;
    // A choice that was not recognised is replaced by a later one, up to 150 attempts for the 50
    // figures.
    for (int i = 0; figures.size() < static_cast<size_t>(kChoicesPerLayout) && i < 3 * kChoicesPerLayout; ++i) {
      std::vector<test_cards::ChoiceCard> shown;
      // Spreads the augments over choices and slots: at i = 2 the slots take 10, 27, 44 and 61,
      // modulo the number of augments.
      for (size_t slot = 0; slot < rects.size(); ++slot) shown.push_back(cards[(i * 5 + slot * 17) % cards.size()]);
      const auto picture = test_cards::render_choice(size.width, size.height, rects, shown, style);
      // Somewhere in the worker's wait.
      std::this_thread::sleep_for(std::chrono::microseconds(next_random() % (settings.poll_watch_ms * 1000 + 1)));
      size_t cycles_before;
      {
        std::lock_guard lock(shared.mutex);
        // The cycle running at this moment will be filed under this index, so the search below
        // also covers a choice that appears in the middle of a cycle.
        cycles_before = shared.cycles.size();
      }
      game.paint(picture);
      // Taken after paint returns, so that call is not charged to the worker.
      const auto shown_at = Clock::now();
      const bool painted = wait_for([&] { return differs(picture, band); }, std::chrono::seconds(5));
      const auto painted_at = Clock::now();

      // The choice closes; wait for the overlay to go and the worker to be back in game.
      game.paint(empty_scene);
      wait_for([&] { return !differs(empty_scene, band); }, std::chrono::seconds(5));
      // Without this wait a cycle still busy with the old choice could end in AugmentPopup and be
      // taken for the one that accepted the next choice.
      wait_for([&] {
        std::lock_guard lock(shared.mutex);
        return !shared.cycles.empty() && shared.cycles.back().after == app::WorkerPhase::InGame;
      }, std::chrono::seconds(5));
      if (!painted) {
        ++failures;
        continue;
      }
      // Held until the figure is complete: accepting points into the vector, and a push_back by
      // the worker could move its elements.
      std::lock_guard lock(shared.mutex);
      const CycleRecord* accepting = nullptr;
      for (size_t c = cycles_before; c < shared.cycles.size(); ++c) {
        if (shared.cycles[c].after == app::WorkerPhase::AugmentPopup) {
          accepting = &shared.cycles[c];
          break;
        }
      }
      if (accepting == nullptr) {
        ++failures;
        continue;
      }
      Figure f;
      f.total = painted_at - shown_at;
      // A choice that appears while the cycle is already running has no poll wait. Shown at 100
      // ms, with the cycle's work from 80 to 250 and the badge at 260, the total is 160 and the
      // wait 0, yet the parts add up to 180, as the first 20 ms came before the choice.
      f.wait = std::max(Nanos(0), std::chrono::duration_cast<Nanos>(accepting->start - shown_at));
      f.capture = accepting->capture;
      f.ocr = accepting->ocr;
      f.ocr_cpu = accepting->ocr_cpu;
      f.ocr_calls = accepting->ocr_calls;
      f.match = std::chrono::duration_cast<Nanos>(accepting->work_end - accepting->start) - f.capture - f.ocr;
      // Clamped, since the badge can be seen before the worker reaches its wait.
      f.paint = std::max(Nanos(0), std::chrono::duration_cast<Nanos>(painted_at - accepting->work_end));
      figures.push_back(f);
    }
    if (figures.empty()) {
      std::printf("%s choice: never recognised\n", four ? "four-card" : "three-card");
    } else {
      report(four ? "four-card" : "three-card", figures);
    }
  }
  if (failures > 0) std::printf("choices not recognised (left out of the figures): %d\n", failures);

  stop.send(tray::TrayCommand{tray::TrayCommand::Quit{}});
  // Must come before main returns: the thread uses state and shared, and destroying a joinable
  // std::thread ends the program.
  worker.join();
  std::error_code ignored;
  // This overload reports errors without throwing, so a failed cleanup leaves the exit status
  // alone.
  fs::remove_all(base, ignored);
  return 0;
}
