#include "app/worker.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "app/files.h"
#include "config/config.h"
#include "matcher/database.h"
#include "platform/screen_metrics.h"
#include "tray/command.h"
#include "web_panel/handle.h"

namespace app {

namespace {

constexpr const char* kAppVersion = "1.0.1";

struct WorkerState {
  std::filesystem::path base_dir;
  std::filesystem::path config_path;
  config::Config config;
  std::shared_ptr<const matcher::AugmentDatabase> db;
  std::shared_ptr<web_panel::WebPanelHandle> panel;
  UiProxy ui;
  int32_t screen_w = 1;
  int32_t screen_h = 1;
  bool quit_requested = false;
};

web_panel::AppStatusDto first_status(const WorkerState& state, bool ocr_ready) {
  web_panel::AppStatusDto status;
  status.status_text = "待机中";
  status.app_version = kAppVersion;
  status.patch = state.db->patch;
  status.band = state.db->band;
  status.bench_wishlist_ids = state.config.bench_wishlist_ids;
  status.latest_version = kAppVersion;
  status.screen_info = std::to_string(state.screen_w) + "x" + std::to_string(state.screen_h);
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
  log_line(state.base_dir, state.panel.get(), message);
}

void handle_command(WorkerState& state, const tray::TrayCommand& command) {
  if (command.is<tray::TrayCommand::ShowWindow>()) {
    state.ui.send(UiEvent::show_main_window());
  } else if (command.is<tray::TrayCommand::PanelReady>()) {
    state.ui.send(UiEvent::show_main_window_once());
  } else if (auto theme = command.get_if<tray::TrayCommand::SetTheme>()) {
    state.ui.send(UiEvent::set_dark_title_bar(theme->dark));
  } else if (command.is<tray::TrayCommand::Quit>()) {
    state.quit_requested = true;
  }
}

}  // namespace

void run_backend_worker(UiProxy ui, ReadySender ready) {
  WorkerState state;
  state.ui = ui;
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
  auto db = matcher::AugmentDatabase::load((data / "augments.json").string(), (data / "stats.json").string());
  if (!db.ok()) {
    log(state, "[错误] " + db.error());
    ui.send(UiEvent::exit());
    return;
  }
  state.db = std::make_shared<const matcher::AugmentDatabase>(std::move(db.value()));

  auto [commands_tx, commands_rx] = tray::command_channel();
  const auto screen = platform::primary_screen_size();
  state.screen_w = std::max(screen.width, 1);
  state.screen_h = std::max(screen.height, 1);

  state.panel = web_panel::WebPanelHandle::start(nullptr, nullptr, state.db, commands_tx, first_status(state, false));
  commands_tx = {};  // the panel holds the only sender from here on
  ui.send(UiEvent::set_hud_scale(state.config.hud_scale));
  ready.send({});
  ready = {};
  log(state, "软件启动成功 | " + std::to_string(state.screen_w) + "x" + std::to_string(state.screen_h) +
                 " | 词库=" + std::to_string(state.db->augments.size()) +
                 " | 英雄=" + std::to_string(state.db->champions.size()) + " | 分段=" + state.db->band +
                 " | 未检测到");

  const auto idle_wait = std::chrono::milliseconds(std::min<uint64_t>(state.config.poll_idle_ms, 3'600'000));
  while (!state.quit_requested) {
    auto received = commands_rx.recv_timeout(idle_wait);
    if (received.status == base::RecvStatus::Disconnected) std::this_thread::sleep_for(idle_wait);
    if (received.has_value()) handle_command(state, *received.value);
  }
  log(state, "助手正常退出");
  ui.send(UiEvent::exit());
}

}  // namespace app
