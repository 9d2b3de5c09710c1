// One cycle of the worker: refresh request, command drain, background
// results, the phase's work, and the wait.

#include <limits>

#include "app/worker/commands.h"
#include "app/worker/champ_select.h"
#include "app/worker/choice.h"
#include "app/worker/idle.h"
#include "app/worker/in_game.h"
#include "app/worker/jobs.h"
#include "app/worker/status_view.h"
#include "app/worker/worker.h"
#include "base/utf8_path.h"
#include "matcher/database.h"
#include "matcher/text_match.h"
#include "web_panel/handle.h"

namespace app {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kCalibrationWait{200};
constexpr milliseconds kBenchSwapWait{200};
constexpr milliseconds kChampSelectWait{900};

void update_tray(WorkerState& state, const std::function<void(TrayViewState&)>& change) { state.tray->update_state(change); }

void handle_data_update(WorkerState& state, DataUpdateResult result) {
  update_tray(state, [](TrayViewState& view) { view::updating(view, false); });
  state.panel->update_status([](web_panel::AppStatusDto& status) { view::updating(status, false); });
  if (!result.ok()) {
    state.log(result.error());
    state.tray->show_balloon("数据更新失败", result.error());
    return;
  }
  const std::string band = result.value();
  auto reloaded = load_database(state.base_dir);
  if (!reloaded.ok()) {
    // The script has already replaced the files: the next start would fail
    // without a word, so the user hears of it now.
    state.log("[错误] " + reloaded.error());
    state.tray->show_balloon("数据更新失败", reloaded.error());
    return;
  }
  state.db = std::make_shared<const matcher::AugmentDatabase>(std::move(reloaded.value()));
  state.panel->update_db(state.db);
  if (state.ocr) state.ocr->set_title_characters(matcher::title_characters(*state.db));
  const std::string patch = state.db->patch;
  update_tray(state, [&](TrayViewState& view) { view::patch_and_band(view, patch, band); });
  state.panel->update_status([&](web_panel::AppStatusDto& status) { view::patch_and_band(status, patch, band); });
  const std::string heroes = std::to_string(state.db->champions.size());
  state.log("数据热重载成功: v" + patch + " (" + band + ") " + heroes + "位英雄");
  state.tray->show_balloon("数据更新完成", "已热重载 v" + patch + " [" + band + "] 数据（" + heroes + "位英雄）");
}

void handle_update_check(WorkerState& state, UpdateCheckOutcome outcome) {
  if (!outcome.ok()) {
    const std::string error = outcome.error();
    state.panel->update_status([&](web_panel::AppStatusDto& status) { view::update_failure(status, error); });
    return;
  }
  const UpdateCheckResult& result = outcome.value();
  state.update_download_url = result.download_url;
  state.update_page_url = result.release_page_url;
  state.panel->update_status([&](web_panel::AppStatusDto& status) { view::update_result(status, result); });
  if (result.has_update) {
    state.log("[软件更新] 检测到新版本 v" + result.latest_version);
    state.tray->show_balloon("发现助手新版本", "最新版本 v" + result.latest_version + " 已发布，打开主窗口即可一键升级");
  }
}

// True when the installer was started.
bool handle_download(WorkerState& state, DownloadOutcome outcome) {
  auto ended = [&](const std::string& message) {
    state.panel->update_status([&](web_panel::AppStatusDto& status) { view::download_ended(status, message); });
  };
  if (!outcome.ok()) {
    ended(outcome.error());
    state.log("[下载更新失败] " + outcome.error());
    return false;
  }
  const auto& updater = *state.services.updater;
  state.log("[软件更新] 安装包下载完成，正在启动静默升级: " +
            base::path_to_utf8(updater.installer_path(outcome.value())));
  auto launched = updater.launch_installer_and_upgrade(std::move(outcome).value());
  if (launched.ok()) return true;
  ended(launched.error());
  state.log("[软件更新失败] " + launched.error());
  return false;
}

template <class T, class Handle>
void drain(base::Receiver<T>& results, Handle&& handle) {
  for (auto received = results.try_recv(); received.has_value(); received = results.try_recv()) {
    handle(std::move(*received.value));
  }
}

void quit(WorkerState& state) {
  state.log("助手正常退出");
  state.overlay->close();
  state.tray->close();
  state.ui.send(UiEvent::exit());
}

RoundEnd phase_work(WorkerState& state) {
  switch (state.phase) {
    case WorkerPhase::Idle:
      return idle_round(state);
    case WorkerPhase::ChampSelect:
      return champ_select_round(state);
    case WorkerPhase::InGame:
      return in_game_round(state);
    case WorkerPhase::AugmentPopup:
      return augment_choice_round(state);
  }
  return RoundEnd::Wait;
}

// Loaded for the titles of the database now in use. One that cannot be
// loaded is said once; card recognition then stays off for this game.
void load_recogniser(WorkerState& state) {
  state.ocr->set_title_characters(matcher::title_characters(*state.db));
  auto loaded = state.ocr->load();
  const bool ready = loaded.ok();
  state.panel->update_status([ready](web_panel::AppStatusDto& status) { view::ocr_ready(status, ready); });
  if (!ready) state.log("[降级运行] 本局无法加载 OCR，沃林识别已关闭: " + loaded.error());
}

// The recogniser is loaded when a game starts and let go when the program is
// idle again: between games it would only hold memory.
void follow_phase(WorkerState& state, WorkerPhase before) {
  if (!state.ocr || state.phase == before) return;
  if (state.phase == WorkerPhase::Idle) {
    state.ocr->unload();
  } else if (state.phase == WorkerPhase::InGame && before != WorkerPhase::AugmentPopup) {
    load_recogniser(state);
  }
}

bool game_running(WorkerPhase phase) { return phase == WorkerPhase::InGame || phase == WorkerPhase::AugmentPopup; }

// The screen copies read the game's own window from the game's start to its end.
void follow_game_window(WorkerState& state, WorkerPhase before) {
  const bool running = game_running(state.phase);
  if (running == game_running(before)) return;
  if (auto notice = state.services.screen->read_game_window(running)) state.log(*notice);
}

void wait(WorkerState& state) { state.pending_command = state.commands->wait_for(cycle_wait(state)); }

}  // namespace

milliseconds wait_from_setting(uint64_t value) {
  if (value >= static_cast<uint64_t>(kLongestWait.count())) return kLongestWait;
  return milliseconds(static_cast<milliseconds::rep>(value));
}

milliseconds cycle_wait(const WorkerState& state) {
  if (state.calibrating) return kCalibrationWait;
  switch (state.phase) {
    case WorkerPhase::Idle:
      return wait_from_setting(state.config.poll_idle_ms);
    case WorkerPhase::ChampSelect:
      return state.config.auto_bench_swap && !state.config.bench_wishlist_ids.empty() ? kBenchSwapWait
                                                                                      : kChampSelectWait;
    case WorkerPhase::InGame:
      return wait_from_setting(state.config.poll_watch_ms);
    case WorkerPhase::AugmentPopup:
      return wait_from_setting(state.config.poll_shown_ms);
  }
  return kChampSelectWait;
}

CycleEnd run_cycle(WorkerState& state) {
  // A refresh the panel asked for.
  if (state.panel->take_refresh_request()) state.fetcher->start_match_report_fetch(state.fetch_context(), true);

  // Commands: the one that ended the last wait first, then what is queued now.
  if (auto first = std::exchange(state.pending_command, std::nullopt)) handle_command(state, *first);
  while (auto next = state.commands->try_take()) handle_command(state, *next);

  // A quit asked for by a command.
  if (state.quit_requested) {
    quit(state);
    return CycleEnd::Quit;
  }

  // The results of the data update, the update check and the installer download.
  drain(state.data_update_results.receiver, [&](DataUpdateResult result) { handle_data_update(state, std::move(result)); });
  drain(state.update_check_results.receiver, [&](UpdateCheckOutcome outcome) { handle_update_check(state, std::move(outcome)); });
  bool installer_started = false;
  drain(state.download_results.receiver, [&](DownloadOutcome outcome) {
    if (handle_download(state, std::move(outcome))) installer_started = true;
  });
  if (installer_started) {
    quit(state);
    return CycleEnd::Quit;
  }

  // While the calibration frames are shown, the phase's work waits.
  if (state.calibrating) {
    wait(state);
    return CycleEnd::Continue;
  }

  // The work of the current phase, and what a change of phase brings.
  const WorkerPhase before = state.phase;
  const RoundEnd end = phase_work(state);
  follow_phase(state, before);
  follow_game_window(state, before);
  if (end == RoundEnd::PhaseChanged || state.phase != before) {
    state.pending_command.reset();
    state.calibrating = false;
  } else {
    wait(state);
  }
  return CycleEnd::Continue;
}

void run(WorkerState& state) {
  while (run_cycle(state) == CycleEnd::Continue) {
  }
}

}  // namespace app
