/*
 * Brings up the backend and then serves commands until a quit. run_backend_worker fills one
 * WorkerState in dependency order: config and database first, then OCR, live client and client
 * connection, then the panel that is handed several of these, and last the overlay. A config,
 * database, live client or overlay that fails is logged and ends the run with an exit event, while
 * a missing OCR engine or client connection only leaves its pointer null. Afterwards the thread
 * waits on the command channel, and handle_command turns commands into UI events or the quit flag.
 */
#include "app/worker.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app/files.h"
#include "base/thread.h"
#include "base/utf8_path.h"
#include "config/config.h"
#include "lcu/lcu.h"
#include "live_client/live_client.h"
#include "matcher/database.h"
#include "ocr/ocr.h"
#include "overlay/overlay.h"
#include "platform/screen_metrics.h"
#include "sgp/fetcher.h"
#include "tray/command.h"
#include "web_panel/handle.h"

namespace app {

namespace {

constexpr const char* kAppVersion = "1.0.1";

// Lives on run_backend_worker's stack and fills up during start-up, so a helper called early meets
// empty members. `ocr` and `lcu` may stay null for the whole run.
struct WorkerState {
  std::filesystem::path base_dir;
  std::filesystem::path config_path;
  config::Config config;
  std::shared_ptr<const matcher::AugmentDatabase> db;
  std::unique_ptr<ocr::OcrEngine> ocr;
  std::optional<live_client::LiveClient> live;
  std::shared_ptr<lcu::LcuClient> lcu;
  std::shared_ptr<sgp::SgpFetcher> fetcher;
  std::shared_ptr<web_panel::WebPanelHandle> panel;
  std::optional<overlay::OverlayHandle> overlay;
  UiProxy ui;
  int32_t screen_w = 1;
  int32_t screen_h = 1;
  bool quit_requested = false;
};

// Dereferences `db` and reads the config and screen size, so all three must be set before the
// call.
web_panel::AppStatusDto first_status(const WorkerState& state, bool ocr_ready) {
  web_panel::AppStatusDto status;
  status.status_text = "待机中";
  status.app_version = kAppVersion;
  status.patch = state.db->patch;
  status.band = state.db->band;
  status.bench_wishlist_ids = state.config.bench_wishlist_ids;
  status.latest_version = kAppVersion;
  status.screen_info = std::to_string(state.screen_w) + "x" + std::to_string(state.screen_h);
  // lockfile_status_thread compares against this exact text; changing it in one place alone would
  // leave the panel stuck on it.
  status.lcu_status = "检测客户端中...";
  status.hud_scale = state.config.hud_scale;
  status.show_bench = state.config.show_champ_select_bench;
  status.show_build = state.config.show_build_and_enemy_tips;
  status.auto_open_panel = state.config.auto_open_match_panel;
  status.enable_chat_hotkey = state.config.enable_ingame_chat_hotkey;
  status.auto_bench_swap = state.config.auto_bench_swap;
  status.ocr_ready = ocr_ready;
  return status;
}

void log(const WorkerState& state, const std::string& message) {
  // The panel pointer is null until the panel has started, so early failures are logged without
  // one.
  log_line(state.base_dir, state.panel.get(), message);
}

// One panel update once the client's lockfile has been looked for.
void lockfile_status_thread(std::shared_ptr<lcu::LcuClient> lcu, std::shared_ptr<web_panel::WebPanelHandle> panel) {
  const bool found = lcu && lcu->detected_lockfile_path().has_value();
  panel->update_status([found](web_panel::AppStatusDto& status) {
    // Only the start-up text is replaced, so a newer status that arrived before this thread ran is
    // kept.
    if (status.lcu_status == "检测客户端中...") status.lcu_status = found ? "已检测到客户端" : "未检测到客户端";
  });
}

std::string client_text(const WorkerState& state) {
  if (state.lcu) {
    if (auto path = state.lcu->detected_lockfile_path()) return *path;
  }
  return "未检测到";
}

void handle_command(WorkerState& state, const tray::TrayCommand& command) {
  if (command.is<tray::TrayCommand::ShowWindow>()) {
    state.ui.send(UiEvent::show_main_window());
  } else if (command.is<tray::TrayCommand::PanelReady>()) {
    state.ui.send(UiEvent::show_main_window_once());
  } else if (auto theme = command.get_if<tray::TrayCommand::SetTheme>()) {
    state.ui.send(UiEvent::set_dark_title_bar(theme->dark));
  } else if (command.is<tray::TrayCommand::Quit>()) {
    // The loop tests this flag right after the command is handled, before it waits again.
    state.quit_requested = true;
  }
}

}  // namespace

void run_backend_worker(UiProxy ui, ReadySender ready) {
  WorkerState state;
  state.ui = ui;
  // Set before anything can fail, because log needs the folder.
  state.base_dir = base_dir();
  state.config_path = state.base_dir / "config.json";

  auto config = config::Config::load(state.config_path);
  if (!config.ok()) {
    log(state, "[错误] " + config.error());
    ui.send(UiEvent::exit());
    return;
  }
  state.config = std::move(config.value());

  const auto data = state.base_dir / "data";
  auto db = matcher::AugmentDatabase::load(base::path_to_utf8(data / "augments.json"),
                                           base::path_to_utf8(data / "stats.json"));
  if (!db.ok()) {
    log(state, "[错误] " + db.error());
    ui.send(UiEvent::exit());
    return;
  }
  state.db = std::make_shared<const matcher::AugmentDatabase>(std::move(db.value()));

  auto ocr = ocr::create_engine();
  std::string ocr_error;
  if (ocr.ok()) {
    state.ocr = std::move(ocr.value());
  } else {
    // Held back until the panel exists, so the message below can reach it too.
    ocr_error = ocr.error();
  }

  auto live = live_client::LiveClient::create();
  if (!live.ok()) {
    log(state, "[错误] " + live.error());
    ui.send(UiEvent::exit());
    return;
  }
  state.live.emplace(std::move(live.value()));

  // Created before the panel, which takes the sending end.
  auto [commands_tx, commands_rx] = tray::command_channel();
  if (auto lcu = lcu::LcuClient::create(state.config.lol_client_path); lcu.ok()) state.lcu = lcu.value();
  const auto screen = platform::primary_screen_size();
  state.screen_w = std::max(screen.width, 1);
  state.screen_h = std::max(screen.height, 1);

  state.fetcher = sgp::SgpFetcher::create();
  auto panel = web_panel::WebPanelHandle::start(state.lcu, state.fetcher, state.db, commands_tx,
                                                first_status(state, state.ocr != nullptr));
  if (!panel.ok()) throw base::Panic(panel.error());
  state.panel = std::move(panel.value());
  ui.send(UiEvent::set_hud_scale(state.config.hud_scale));
  // Sent only after the panel has started and the HUD scale is queued; the sender is then let go
  // rather than held for the whole run.
  ready.send({});
  ready = {};

  // The detached thread gets its own shared pointers, since it may outlive `state`.
  base::spawn_detached("lockfile-status", [lcu = state.lcu, panel = state.panel] { lockfile_status_thread(lcu, panel); });
  if (!state.ocr) log(state, "[降级运行] " + ocr_error + "（战绩/查分/英雄数据/Tab悬浮窗均不受影响）");

  auto overlay = overlay::OverlayHandle::spawn();
  if (!overlay.ok()) {
    log(state, "[错误] 悬浮窗启动失败: " + overlay.error());
    ui.send(UiEvent::exit());
    return;
  }
  state.overlay.emplace(std::move(overlay.value()));

  log(state, "软件启动成功 | " + std::to_string(state.screen_w) + "x" + std::to_string(state.screen_h) +
                 " | 词库=" + std::to_string(state.db->augments.size()) +
                 " | 英雄=" + std::to_string(state.db->champions.size()) + " | 分段=" + state.db->band + " | " +
                 client_text(state));

  // The tray will hold the other sender; until then this one keeps the channel open.
  const auto idle_wait = std::chrono::milliseconds(std::min<uint64_t>(state.config.poll_idle_ms, 3'600'000));
  // The wait is capped at one hour: a poll_idle_ms of 5,000,000 becomes 3,600,000. A command ends
  // the wait early; a timeout just starts another.
  while (!state.quit_requested) {
    auto received = commands_rx.recv_timeout(idle_wait);
    if (received.has_value()) handle_command(state, *received.value);
  }
  log(state, "助手正常退出");
  // The overlay is closed before the UI is told to exit.
  state.overlay->close();
  ui.send(UiEvent::exit());
}

}  // namespace app
