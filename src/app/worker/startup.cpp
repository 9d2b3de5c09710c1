// The worker's start-up, in the program's order.

#include <algorithm>

#include "app/files.h"
#include "app/worker/in_game.h"
#include "app/worker/jobs.h"
#include "app/worker/status_view.h"
#include "app/worker/worker.h"
#include "base/thread.h"
#include "base/utf8_path.h"
#include "matcher/database.h"
#include "web_panel/handle.h"

namespace app {

namespace {

// The panel does not exist yet: these lines go to helper.log (and the standard error stream) only.
void fail_early(const WorkerState& state, const std::string& message) {
  log_fatal_line(state.base_dir, nullptr, "[错误] " + message);
  state.ui.send(UiEvent::exit());
}

void fail(const WorkerState& state, const std::string& message) {
  log_fatal_line(state.base_dir, state.panel.get(), message);
  state.ui.send(UiEvent::exit());
}

std::string client_text(const WorkerState& state) {
  if (state.lcu) {
    if (auto path = state.lcu->detected_lockfile_path()) return *path;
  }
  return "未检测到";
}

std::vector<config::ScreenRect> screen_rects(const std::vector<config::CardRegion>& regions, int32_t w, int32_t h) {
  std::vector<config::ScreenRect> rects;
  rects.reserve(regions.size());
  for (const auto& region : regions) rects.push_back(card_rect_from_region(region, w, h));
  return rects;
}

}  // namespace

std::unique_ptr<WorkerState> startup(WorkerServices services, ReadySender ready) {
  auto owned = std::make_unique<WorkerState>();
  WorkerState& state = *owned;
  state.services = std::move(services);
  state.ui = state.services.ui;

  // Settings.
  state.base_dir = state.services.base_dir;
  state.config_path = state.base_dir / "config.json";
  auto config = config::Config::load(state.config_path);
  if (!config.ok()) {
    fail_early(state, config.error());
    return nullptr;
  }
  state.config = std::move(config.value());

  // Database.
  auto db = load_database(state.base_dir);
  if (!db.ok()) {
    fail_early(state, db.error());
    return nullptr;
  }
  state.db = std::make_shared<const matcher::AugmentDatabase>(std::move(db.value()));

  // OCR: its absence only turns card recognition off.
  std::string ocr_error;
  if (auto ocr = OnDemandOcr::probe(state.services.create_ocr); ocr.ok()) {
    state.ocr = std::move(ocr.value());
  } else {
    ocr_error = ocr.error();
  }

  // Live game.
  auto live = state.services.create_live_game();
  if (!live.ok()) {
    fail_early(state, live.error());
    return nullptr;
  }
  state.live = std::move(live.value());

  // Channels: commands, data-update results, update-check results, download results.
  CommandChannel commands = state.services.create_command_channel();
  state.commands = std::move(commands.source);
  state.data_update_results = ResultChannel<DataUpdateResult>::create();
  state.update_check_results = ResultChannel<UpdateCheckOutcome>::create();
  state.download_results = ResultChannel<DownloadOutcome>::create();

  // Client API (its error is dropped).
  state.lcu = state.services.create_client_api(state.config.lol_client_path);

  // Screen size, at least 1 x 1.
  const auto screen = state.services.screen->primary_screen_size();
  state.screen_w = std::max(screen.width, 1);
  state.screen_h = std::max(screen.height, 1);

  // Fetcher and panel.
  auto first_status = view::first_status(state.config, *state.db, state.screen_w, state.screen_h, state.ocr != nullptr);
  state.fetcher = state.services.create_match_fetcher();
  auto panel = state.services.start_panel(state.lcu ? state.lcu->shared_client() : nullptr,
                                          state.fetcher->shared_fetcher(), state.db, commands.sender,
                                          std::move(first_status));
  if (!panel.ok()) {
    // A thread that cannot be started: recorded as a crash, and the program ends.
    base::report_failure(base::FailureReport{__FILE__, __LINE__, 0, panel.error()});
    fail_early(state, panel.error());
    return nullptr;
  }
  state.panel = std::move(panel.value());

  // The HUD scale, then ready.
  state.ui.send(UiEvent::set_hud_scale(state.config.hud_scale));
  (void)ready.send({});
  ready = {};

  // One panel update once the client has been looked for.
  state.spawn("lockfile-status", [lcu = state.lcu, panel = state.panel] {
    const bool found = lcu && lcu->detected_lockfile_path().has_value();
    panel->update_status([found](web_panel::AppStatusDto& status) { view::client_status(status, found); });
  });

  // Without OCR only card recognition is off; one line says what still works.
  if (!state.ocr) state.log("[降级运行] " + ocr_error + "（战绩/查分/英雄数据/Tab悬浮窗均不受影响）");

  // The first release check, a few seconds after start-up.
  start_release_check(state, std::chrono::seconds(4));

  // Overlay.
  auto overlay = state.services.spawn_overlay();
  if (!overlay.ok()) {
    fail(state, "[错误] 悬浮窗启动失败: " + overlay.error());
    return nullptr;
  }
  state.overlay.emplace(std::move(overlay.value()));

  // Tray; the worker keeps no sender of its own.
  auto tray = state.services.spawn_tray(view::first_tray_view(state.config, *state.db), std::move(commands.sender));
  if (!tray.ok()) {
    log_fatal_line(state.base_dir, state.panel.get(), "[错误] 托盘启动失败: " + tray.error());
    state.overlay->close();
    state.ui.send(UiEvent::exit());
    return nullptr;
  }
  state.tray = std::move(tray.value());
  // Running without a visible icon (no session bus, no tray area) is not a failure: one line says so.
  if (auto notice = state.tray->notice()) state.log("[托盘] " + *notice);

  // The card rectangles in screen pixels, for both layouts.
  state.card_rects = screen_rects(state.config.card_regions, state.screen_w, state.screen_h);
  state.card_rects_4 = screen_rects(state.config.card_regions_4, state.screen_w, state.screen_h);

  // The start-up line: screen, database and client.
  state.log("软件启动成功 | " + std::to_string(state.screen_w) + "x" + std::to_string(state.screen_h) +
            " | 词库=" + std::to_string(state.db->augments.size()) + " | 英雄=" +
            std::to_string(state.db->champions.size()) + " | 分段=" + state.db->band + " | " + client_text(state));

  // The first match report, and the game-flow watcher when there is a client.
  state.fetcher->start_match_report_fetch(state.fetch_context(), false);
  if (state.lcu) state.fetcher->start_gameflow_watcher(state.fetch_context(), state.config.auto_open_match_panel, state.ui);

  // Ready: the loop starts idle.
  state.phase = WorkerPhase::Idle;
  return owned;
}

}  // namespace app
