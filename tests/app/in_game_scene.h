#pragma once
// The in-game worker over a scripted screen: the fake screen shows card
// titles and description strips as pictures made from their texts, the fake
// recogniser reads a picture back as the text it was registered with (for the
// plain and the enhanced picture separately), and the fake click is whatever
// the test sets. Everything else is the worker harness's.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "app/worker/in_game.h"
#include "app/worker/state.h"
#include "base/numeric.h"
#include "capture/capture.h"
#include "worker_harness.h"

namespace in_game_test {

using config::ScreenRect;

inline std::tuple<int32_t, int32_t, int32_t, int32_t> key(const ScreenRect& r) { return {r.x, r.y, r.w, r.h}; }

// A dark picture with about one pixel in twelve bright, placed by the seed:
// card-like, and unlike any picture of another seed. Not card-like: mid grey.
inline capture::CapturedImage picture(const ScreenRect& r, const std::string& seed, bool card_like) {
  capture::CapturedImage image;
  image.width = r.w;
  image.height = r.h;
  image.data.resize(static_cast<size_t>(r.w) * static_cast<size_t>(r.h) * 4);
  uint32_t state = 2166136261u;
  for (const char c : seed) state = (state ^ static_cast<uint8_t>(c)) * 16777619u;
  for (size_t i = 0; i < image.data.size(); i += 4) {
    state = state * 1664525u + 1013904223u;
    const uint8_t grey = !card_like ? 128 : (state >> 24) < 21 ? 235 : 18;
    image.data[i] = image.data[i + 1] = image.data[i + 2] = grey;
    image.data[i + 3] = 0;
  }
  return image;
}

inline uint64_t image_hash(const capture::CapturedImage& image) {
  uint64_t h = 1469598103934665603ull ^ (static_cast<uint64_t>(image.width) << 32 | static_cast<uint32_t>(image.height));
  for (const uint8_t b : image.data) h = (h ^ b) * 1099511628211ull;
  return h;
}

// What the recogniser reads from each picture, and what it was asked.
struct Readings {
  std::map<uint64_t, std::string> texts;
  std::set<uint64_t> failing;  // these pictures make recognize fail
  int calls = 0;
};

class FakeOcr final : public ocr::OcrEngine {
 public:
  explicit FakeOcr(std::shared_ptr<Readings> readings) : readings_(std::move(readings)) {}
  const std::string& lang() const override { return lang_; }
  base::Result<std::string> recognize(const capture::CapturedImage& image) override {
    ++readings_->calls;
    const uint64_t h = image_hash(image);
    if (readings_->failing.count(h)) return base::err("识别失败");
    auto found = readings_->texts.find(h);
    return found == readings_->texts.end() ? std::string() : found->second;
  }

 private:
  std::shared_ptr<Readings> readings_;
  std::string lang_ = "fake";
};

class FakeScreen final : public app::ScreenSource {
 public:
  platform::ScreenSize size{1920, 1080};
  std::map<std::tuple<int32_t, int32_t, int32_t, int32_t>, capture::CapturedImage> areas;
  std::set<std::tuple<int32_t, int32_t, int32_t, int32_t>> failing;
  mutable std::vector<ScreenRect> captured;
  // What the worker said of the game's window (true: a game began), and the
  // line handed back for the log.
  mutable std::vector<bool> game_window_calls;
  std::optional<std::string> game_window_notice;

  platform::ScreenSize primary_screen_size() const override { return size; }
  base::Result<capture::CapturedImage> capture_rect(const ScreenRect& rect) const override {
    captured.push_back(rect);
    if (failing.count(key(rect))) return base::err("BitBlt 或 GetDIBits 失败");
    auto found = areas.find(key(rect));
    if (found != areas.end()) return found->second;
    return picture(rect, "", false);  // the game behind: no card there
  }
  std::optional<std::string> read_game_window(bool game_running) const override {
    game_window_calls.push_back(game_running);
    return game_window_notice;
  }
};

// Where the description strip of a card lies.
inline ScreenRect strip_of(const ScreenRect& card, int32_t screen_h) {
  const float h = static_cast<float>(screen_h);
  const int32_t off = base::f32_to_i32(base::round_half_away(0.052f * h));
  const int32_t sh = base::f32_to_i32(base::round_half_away(0.175f * h));
  return {card.x, std::min(card.y + off, std::max(screen_h - sh, 0)), card.w, sh};
}

struct Scene {
  std::shared_ptr<FakeScreen> screen = std::make_shared<FakeScreen>();
  std::shared_ptr<Readings> readings = std::make_shared<Readings>();

  // A card title whose enhanced picture reads as `read_as`; `version` makes a
  // new picture with the same reading (a reroll to the same name).
  void title(const ScreenRect& rect, const std::string& read_as, bool card_like = true, int version = 0) {
    auto image = picture(rect, "title:" + read_as + "#" + std::to_string(version), card_like);
    readings->texts[image_hash(capture::upscale_2x_enhance(image))] = read_as;
    screen->areas[key(rect)] = std::move(image);
  }
  // The card's description strip: the plain capture reads as `plain`, the
  // enhanced one as `enhanced`.
  void description(const ScreenRect& card, const std::string& plain, const std::string& enhanced = "") {
    const ScreenRect strip = strip_of(card, screen->size.height);
    auto image = picture(strip, "desc:" + plain + "|" + enhanced, true);
    readings->texts[image_hash(image)] = plain;
    readings->texts[image_hash(capture::upscale_2x_enhance(image))] = enhanced;
    screen->areas[key(strip)] = std::move(image);
  }
  void remove(const ScreenRect& rect) { screen->areas.erase(key(rect)); }
  void clear() { screen->areas.clear(); }
  int strip_captures(const ScreenRect& card) const {
    const ScreenRect strip = strip_of(card, screen->size.height);
    int n = 0;
    for (const auto& r : screen->captured) n += r == strip;
    return n;
  }
};

// The worker started over the scene with a working recogniser, put in game.
class InGame {
 public:
  explicit InGame(int32_t w = 1920, int32_t h = 1080) { scene.screen->size = {w, h}; }

  // Writes a data set of its own: {id: name, desc} (no statistics).
  void use_augments(const std::vector<std::tuple<std::string, std::string, std::string>>& augments) {
    std::string json = "{\"augments\": {";
    for (size_t i = 0; i < augments.size(); ++i) {
      const auto& [id, name, desc] = augments[i];
      json += (i ? ", " : "") + std::string("\"") + id + "\": {\"name\": \"" + name +
              "\", \"tier\": \"gold\", \"aliases\": [], \"desc\": \"" + desc + "\"}";
    }
    json += "}}";
    std::ofstream(h.base() / "data" / "augments.json", std::ios::trunc) << json;
  }

  void start(const std::string& champion = "黑暗之女") {
    auto services = h.services();
    services.screen = scene.screen;
    services.create_ocr = [this]() -> base::Result<std::unique_ptr<ocr::OcrEngine>> {
      if (!with_ocr) return base::err("未找到 Tesseract 中文语言包");
      return std::unique_ptr<ocr::OcrEngine>(std::make_unique<FakeOcr>(scene.readings));
    };
    services.last_left_click = [this] { return click; };
    auto [ready_tx, ready_rx] = base::bounded_channel<std::monostate>(1);
    h.state = app::startup(std::move(services), std::move(ready_tx));
    ASSERT_NE(h.state, nullptr);
    h.ui->events.clear();
    h.jobs.clear();
    h.fetches->fetches.clear();
    h.log_mark = h.log_lines().size();
    h.game_window->foreground = true;
    h.live->game = live_client::ActiveGame{champion, "CHERRY", {}};
    state().phase = app::WorkerPhase::InGame;
    state().current_champion = champion;
  }

  app::WorkerState& state() { return *h.state; }
  const std::vector<ScreenRect>& four() { return state().card_rects_4; }
  const std::vector<ScreenRect>& three() { return state().card_rects; }
  std::optional<overlay::OverlayState> overlay() { return h.overlay_state->snapshot(); }
  std::vector<std::string> badge_names() {
    std::vector<std::string> names;
    if (auto o = overlay()) {
      for (const auto& b : o->badges) names.push_back(b.recommendation.name);
    }
    return names;
  }
  // Titles on the cards of a layout, in order; an empty text leaves the card away.
  void show(const std::vector<ScreenRect>& rects, const std::vector<std::string>& titles) {
    for (size_t i = 0; i < rects.size() && i < titles.size(); ++i) {
      if (!titles[i].empty()) scene.title(rects[i], titles[i]);
    }
  }
  void click_at(int32_t x, int32_t y) { click = app::LeftClick{x, y, h.clock.now()}; }

  worker_test::Harness h;
  Scene scene;
  std::optional<app::LeftClick> click;
  bool with_ocr = true;
};

}  // namespace in_game_test
