// Champion select end to end: the real program against the fake client's
// champion-select session and the fake game, on the test's X server.

#include <gtest/gtest.h>

#include "app/program_harness.h"
#include "fakes/fake_champ_select.h"
#include "matcher/database.h"
#include "overlay/cairo_renderer_linux.h"
#include "overlay/paint.h"

#include <nlohmann/json.hpp>

// Last: it brings Xlib, whose macros (None, Bool, ...) clash with names in the headers above.
#include "overlay/game_screen_linux.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Champions of the shipped sample statistics.
constexpr int32_t kAnnie = 1;       // 53.5
constexpr int32_t kVladimir = 8;    // 49.69
constexpr int32_t kLux = 99;        // 55.73
constexpr int32_t kAhri = 103;      // 53.27
constexpr int32_t kUnknown = 4242;  // not in the statistics

std::shared_ptr<const matcher::AugmentDatabase> shipped_database() {
  const std::filesystem::path data = std::filesystem::path(VORLINK_SOURCE_DIR) / "data";
  auto db = matcher::AugmentDatabase::load((data / "augments.json").string(), (data / "stats.json").string());
  if (!db.ok()) return nullptr;
  return std::make_shared<const matcher::AugmentDatabase>(std::move(db.value()));
}

json panel_status() {
  const auto reply = program::panel_get("/api/status");
  if (reply.status != 200) return json::object();
  return json::parse(reply.body, nullptr, false);
}

std::string status_text(const json& status) {
  return status.is_object() && status.contains("status_text") && status["status_text"].is_string()
             ? status["status_text"].get<std::string>()
             : std::string();
}

std::vector<int32_t> bench_ids(const json& status) {
  std::vector<int32_t> ids;
  if (!status.is_object() || !status.contains("bench_champions")) return ids;
  for (const auto& hero : status["bench_champions"]) ids.push_back(hero.value("id", 0));
  return ids;
}

constexpr uint32_t kKey = (uint32_t{overlay::kKeyColor.r} << 16) | (uint32_t{overlay::kKeyColor.g} << 8) | overlay::kKeyColor.b;

// The program's overlay over a full-screen window standing in for the game.
class ProgramChampSelect : public overlay::screen_test::GameScreen {
 protected:
  // Pixels of the screen in `box` that differ from `image` (an ARGB32 cairo
  // image of the whole screen); where the image holds the key colour, what is
  // below must show through (the game, or the program's own main window once
  // it has opened), never the key colour itself.
  size_t differing_pixels(cairo_surface_t* image, const overlay::Box& box) {
    const unsigned width = static_cast<unsigned>(box.right - box.left);
    const unsigned height = static_cast<unsigned>(box.bottom - box.top);
    XImage* shot = XGetImage(display, root, box.left, box.top, width, height, AllPlanes, ZPixmap);
    if (!shot) return SIZE_MAX;
    cairo_surface_flush(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    size_t differing = 0;
    for (unsigned y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(box.top + y) * stride);
      for (unsigned x = 0; x < width; ++x) {
        const uint32_t drawn = row[box.left + x] & 0xFFFFFF;
        const unsigned long seen = XGetPixel(shot, static_cast<int>(x), static_cast<int>(y)) & 0xFFFFFF;
        if (drawn == kKey ? seen == kKey : seen != drawn) ++differing;
      }
    }
    XDestroyImage(shot);
    return differing;
  }
};

// The overlay's champion-select panel as the painter draws these rows, and its box.
struct ExpectedPanel {
  cairo_surface_t* image = nullptr;
  overlay::Box box;
  ExpectedPanel(std::vector<matcher::HeroRankItem> rows, overlay::Size size) {
    overlay::OverlayState state;
    overlay::apply_show_champ_select(state, std::move(rows));
    const overlay::DisplayList list = overlay::paint(state, size);
    for (const auto& op : list.ops) {
      if (const auto* panel = std::get_if<overlay::RoundRect>(&op)) {
        box = panel->box;
        break;
      }
    }
    image = overlay::render_image(list, size, overlay::KeyMode::Opaque);
  }
  ~ExpectedPanel() {
    if (image) cairo_surface_destroy(image);
  }
  ExpectedPanel(const ExpectedPanel&) = delete;
  ExpectedPanel& operator=(const ExpectedPanel&) = delete;
};

TEST_F(ProgramChampSelect, RanksTheBenchSwapsTheWishedChampionInOnceAndLeavesForTheGame) {
  const auto db = shipped_database();
  ASSERT_TRUE(db);

  program::ProgramScene scene;
  fakes::FakeChampSelect select(scene.client.server());
  scene.folder.set_setting("auto_bench_swap", "true");
  scene.folder.set_setting("bench_wishlist_ids", "[99]");
  auto vorlink = scene.start();
  ASSERT_TRUE(vorlink->wait_log("软件启动成功 | ")) << vorlink->log_text() << vorlink->stderr_text();

  // Champion select begins: Vladimir is ours; the bench holds Ahri, Annie and
  // a champion the statistics do not know.
  select.set_pickable({kVladimir, kAhri, kAnnie, kLux});
  select.start(kVladimir, {kAhri, kAnnie, kUnknown});
  scene.client.server().serve("/lol-gameflow/v1/gameflow-phase", 200, R"("ChampSelect")");
  json status;
  ASSERT_TRUE(program::wait_until(
      [&] {
        status = panel_status();
        return status_text(status) == "选人阶段" && bench_ids(status).size() == 3;
      },
      20s))
      << status.dump() << vorlink->log_text();
  struct Row {
    int32_t id;
    const char* name;
    double win_rate;
    bool owned;
  };
  const Row expected[] = {{kAhri, "Ahri", 53.27, true}, {kAnnie, "Annie", 53.5, true}, {kUnknown, "#4242", 0.0, false}};
  for (size_t i = 0; i < std::size(expected); ++i) {
    const json& hero = status["bench_champions"][i];
    EXPECT_EQ(hero.value("id", 0), expected[i].id) << hero;
    EXPECT_EQ(hero.value("name", ""), expected[i].name) << hero;
    EXPECT_NEAR(hero.value("win_rate", -1.0), expected[i].win_rate, 1e-4) << hero;
    EXPECT_EQ(hero.value("owned", !expected[i].owned), expected[i].owned) << hero;
  }
  EXPECT_TRUE(vorlink->wait_log("[选人备战席] 可换英雄: Ahri、Annie、#4242", 5s)) << vorlink->log_text();

  // The overlay ranks the own champion with the bench by win rate.
  auto rank_row = [&](int32_t id, bool own) { return *db->lookup_hero_by_id(id, own); };
    ExpectedPanel ranked({rank_row(kAnnie, false), rank_row(kAhri, false), rank_row(kVladimir, true)}, size);
  ExpectedPanel bench_order({rank_row(kVladimir, true), rank_row(kAhri, false), rank_row(kAnnie, false)}, size);
  ASSERT_GT(ranked.box.bottom, ranked.box.top);
  size_t differing = SIZE_MAX;
  EXPECT_TRUE(program::wait_until([&] { return (differing = differing_pixels(ranked.image, ranked.box)) == 0; },
                                  15s))
      << differing << " pixels of the panel differ from the ranked rows";
  EXPECT_GT(differing_pixels(bench_order.image, ranked.box), 100u) << "the comparison tells orders apart";
  EXPECT_TRUE(overlay_visible());

  // Lux, the wished-for champion, appears on the bench: one swap request, and
  // the session then shows Lux as ours and Vladimir on the bench.
  EXPECT_TRUE(select.swaps().empty()) << "nothing wished for was on the bench";
  select.add_to_bench(kLux);
  ASSERT_TRUE(select.wait_for_swaps(1, 15s)) << vorlink->log_text();
  EXPECT_EQ(select.own_champion(), kLux);
  EXPECT_EQ(select.bench(), (std::vector<int32_t>{kAhri, kAnnie, kUnknown, kVladimir}));
  EXPECT_TRUE(vorlink->wait_log("[自动抢备战席] 尝试换取 Lux (id=99) -> 成功", 5s)) << vorlink->log_text();
  // Many cycles later there is still exactly that one request.
  const size_t polls = scene.client.server().request_count(fakes::kChampSelectSessionPath);
  ASSERT_TRUE(program::wait_until(
      [&] { return scene.client.server().request_count(fakes::kChampSelectSessionPath) >= polls + 8; }, 20s));
  const auto swaps = select.swaps();
  ASSERT_EQ(swaps.size(), 1u);
  EXPECT_EQ(swaps[0].champion_id, kLux);
  EXPECT_TRUE(swaps[0].moved);
  EXPECT_EQ(scene.client.server().request_count(std::string(fakes::kBenchSwapPrefix) + "99"), 1u);
  EXPECT_TRUE(program::wait_until([&] { return bench_ids(panel_status()).size() == 4; }, 10s));
  ExpectedPanel after_swap(
      {rank_row(kLux, true), rank_row(kAnnie, false), rank_row(kAhri, false), rank_row(kVladimir, false)}, size);
  EXPECT_TRUE(program::wait_until(
      [&] { return (differing = differing_pixels(after_swap.image, after_swap.box)) == 0; }, 15s))
      << differing << " pixels differ after the swap";

  // The game starts: the worker leaves champion select for the game.
  scene.start_game();
  ASSERT_TRUE(program::wait_until([&] { return status_text(status = panel_status()).rfind("对局中 - ", 0) == 0; }, 20s))
      << status.dump();
  EXPECT_TRUE(status["bench_champions"].empty());
  EXPECT_TRUE(program::wait_until([&] { return !overlay_visible(); }, 10s)) << "the overlay is hidden";
  EXPECT_EQ(vorlink->log_text().find("[对局开始]"), std::string::npos);
  EXPECT_EQ(select.swaps().size(), 1u);
  EXPECT_TRUE(vorlink->running());
}


TEST_F(ProgramChampSelect, ARefusedSwapIsAskedOnceAndNeverAgain) {
  program::ProgramScene scene;
  fakes::FakeChampSelect select(scene.client.server());
  scene.folder.set_setting("auto_bench_swap", "true");
  scene.folder.set_setting("bench_wishlist_ids", "[99]");
  select.refuse({kLux});  // the client answers the swap with an error, as for a champion not owned
  select.start(kVladimir, {kAhri, kLux});
  auto vorlink = scene.start();
  ASSERT_TRUE(vorlink->wait_log("软件启动成功 | ")) << vorlink->log_text() << vorlink->stderr_text();
  ASSERT_TRUE(select.wait_for_swaps(1, 20s)) << vorlink->log_text();
  EXPECT_TRUE(vorlink->wait_log("[自动抢备战席] 尝试换取 Lux (id=99) -> 跳过（未拥有/已被抢）", 5s)) << vorlink->log_text();
  auto& server = scene.client.server();
  const size_t polls = server.request_count(fakes::kChampSelectSessionPath);
  ASSERT_TRUE(program::wait_until(
      [&] { return server.request_count(fakes::kChampSelectSessionPath) >= polls + 10; }, 20s));
  EXPECT_EQ(select.swaps().size(), 1u) << "a failed id is not asked for again in this champion select";
  EXPECT_EQ(select.own_champion(), kVladimir);
  EXPECT_EQ(select.bench(), (std::vector<int32_t>{kAhri, kLux}));
  EXPECT_TRUE(vorlink->running());
}

}  // namespace
