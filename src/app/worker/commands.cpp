// One handler per command, chosen by std::visit: a command without a handler
// does not compile.

#include "app/worker/commands.h"

#include <algorithm>

#include "app/hud_layout.h"
#include "app/worker/data_update.h"
#include "app/worker/jobs.h"
#include "app/worker/log_text.h"
#include "app/worker/state.h"
#include "app/worker/status_view.h"
#include "ingame_chat/ingame_chat.h"
#include "matcher/database.h"
#include "matcher/hero_guide.h"
#include "web_panel/handle.h"

namespace app {

namespace {

using Command = tray::TrayCommand;
using web_panel::AppStatusDto;

constexpr size_t kMaxPickedAugments = 4;

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

struct CommandHandler {
  WorkerState& state;

  // A failed save is dropped: the new value stays in effect.
  void save() const { (void)state.config.save(state.config_path); }

  template <class Change>
  void panel(Change&& change) const {
    state.panel->update_status([&](AppStatusDto& status) { change(status); });
  }
  template <class Change>
  void tray(Change&& change) const {
    state.tray->update_state([&](TrayViewState& view) { change(view); });
  }

  bool in_game_in_front() const {
    const bool front = state.services.game_window->is_game_foreground() || state.config.test_mode_champion.has_value();
    return front && state.phase == WorkerPhase::InGame && !state.current_champion.empty();
  }

  // True when the look-up gave a guide (it is then published).
  bool refresh_guide() const {
    if (state.current_champion.empty()) return false;
    auto guide = state.db->lookup_hero_build(state.current_champion, state.enemy_champions, state.picked_augments);
    if (!guide) return false;
    state.panel->update_hero_guide(std::move(guide));
    return true;
  }

  void start_data_update(std::string band) const {
    spawn_data_update(state.services.spawn, state.services.processes, state.base_dir, std::move(band),
                      state.data_update_results.sender);
  }

  void updating_on() const {
    tray([](TrayViewState& view) { view::updating(view, true); });
    panel([](AppStatusDto& status) { view::updating(status, true); });
  }

  void operator()(const Command::ShowWindow&) const {
    state.fetcher->start_match_report_fetch(state.fetch_context(), false);
    state.ui.send(UiEvent::show_main_window());
  }

  void operator()(const Command::PanelReady&) const { state.ui.send(UiEvent::show_main_window_once()); }

  void operator()(const Command::ToggleBench&) const {
    const bool on = state.config.show_champ_select_bench = !state.config.show_champ_select_bench;
    save();
    tray([on](TrayViewState& view) { view::bench_flag(view, on); });
    panel([on](AppStatusDto& status) { view::bench_flag(status, on); });
    if (state.phase == WorkerPhase::ChampSelect && !on) state.overlay->hide();
  }

  void operator()(const Command::ToggleBuild&) const {
    const bool on = state.config.show_build_and_enemy_tips = !state.config.show_build_and_enemy_tips;
    save();
    tray([on](TrayViewState& view) { view::build_flag(view, on); });
    panel([on](AppStatusDto& status) { view::build_flag(status, on); });
  }

  void operator()(const Command::SetHudScale& command) const {
    const float scale = static_cast<float>(clamp_hud_scale(command.scale));
    state.config.hud_scale = scale;
    save();
    panel([scale](AppStatusDto& status) { view::hud_scale(status, scale); });
    state.ui.send(UiEvent::set_hud_scale(scale));
  }

  void operator()(const Command::ToggleAutoPanel&) const {
    const bool on = state.config.auto_open_match_panel = !state.config.auto_open_match_panel;
    save();
    tray([on](TrayViewState& view) { view::auto_open_flag(view, on); });
    panel([on](AppStatusDto& status) { view::auto_open_flag(status, on); });
  }

  void operator()(const Command::ToggleChatHotkey&) const {
    const bool on = state.config.enable_ingame_chat_hotkey = !state.config.enable_ingame_chat_hotkey;
    save();
    panel([on](AppStatusDto& status) { view::chat_hotkey_flag(status, on); });
  }

  void operator()(const Command::SetAutoBenchSwap& command) const {
    state.config.auto_bench_swap = command.on;
    save();
    panel([on = command.on](AppStatusDto& status) { view::bench_swap_flag(status, on); });
    state.log(command.on ? "[高风险功能] 用户已阅读并同意免责声明，开启自动抢备战席英雄"
                         : "[高风险功能] 已关闭自动抢备战席英雄");
  }

  void operator()(const Command::AddBenchWish& command) const {
    auto& wishes = state.config.bench_wishlist_ids;
    if (command.champion_id <= 0 || std::find(wishes.begin(), wishes.end(), command.champion_id) != wishes.end()) {
      return;
    }
    wishes.push_back(command.champion_id);
    save();
    panel([ids = wishes](AppStatusDto& status) { view::wishlist(status, ids); });
  }

  void operator()(const Command::RemoveBenchWish& command) const {
    auto& wishes = state.config.bench_wishlist_ids;
    wishes.erase(std::remove(wishes.begin(), wishes.end(), command.champion_id), wishes.end());
    save();
    panel([ids = wishes](AppStatusDto& status) { view::wishlist(status, ids); });
  }

  void operator()(const Command::SendTeamChat& command) const {
    if (!state.config.enable_ingame_chat_hotkey) return;
    const GameWindow& window = *state.services.game_window;
    if (!window.is_game_foreground()) {
      state.log("[局内发战绩跳过] 当前前台窗口不是游戏: \"" + window.foreground_window_title() + "\"");
      return;
    }
    auto lines = ingame_chat::format_team_lines(state.panel->get_snapshot(), command.own_team);
    if (lines.empty()) {
      state.log("[局内发战绩跳过] 当前无战绩数据");
      return;
    }
    state.log(std::string("[局内发战绩(") + (command.own_team ? "PgUp我方" : "PgDn敌方") + ")] " + quoted_list(lines));
    start_chat_send(state, std::move(lines));
  }

  void operator()(const Command::TabHeld& command) const {
    if (command.held) {
      if (state.config.show_build_and_enemy_tips && in_game_in_front() && refresh_guide()) {
        state.ui.send(UiEvent::set_hud_visible(true));
      }
      return;
    }
    if (state.hud_pinned) return;
    state.ui.send(UiEvent::set_hud_visible(false));
    state.hud_pinned = false;
  }

  void operator()(const Command::ToggleHudPin&) const {
    if (!in_game_in_front()) return;
    if (state.hud_pinned) {
      state.ui.send(UiEvent::set_hud_visible(false));
      state.hud_pinned = false;
      return;
    }
    if (refresh_guide()) state.ui.send(UiEvent::set_hud_visible(true));
    state.hud_pinned = true;
  }

  void operator()(const Command::AddPickedAugment& command) const {
    // The panel's route hands over decoded request text: no control character
    // may reach the log or the look-ups.
    const std::string name = without_control_characters(command.name);
    auto& picked = state.picked_augments;
    if (std::find(picked.begin(), picked.end(), name) == picked.end()) {
      if (picked.size() >= kMaxPickedAugments) picked.erase(picked.begin());
      picked.push_back(name);
    }
    if (auto archetype = state.db->classify_archetype(name)) {
      auto& archetypes = state.picked_archetypes;
      if (std::find(archetypes.begin(), archetypes.end(), *archetype) == archetypes.end()) {
        archetypes.push_back(*archetype);
      }
    }
    panel([list = picked](AppStatusDto& status) { view::picked_list(status, list); });
    refresh_guide();
    state.log("[已选沃林] 手动添加: " + name + " → Tab 联动出装已更新");
  }

  void operator()(const Command::RemovePickedAugment& command) const {
    const std::string name = without_control_characters(command.name);
    auto& picked = state.picked_augments;
    picked.erase(std::remove(picked.begin(), picked.end(), name), picked.end());
    panel([list = picked](AppStatusDto& status) { view::picked_list(status, list); });
    refresh_guide();
  }

  void operator()(const Command::ClearPickedAugments&) const {
    state.picked_augments.clear();
    state.picked_archetypes.clear();
    panel([](AppStatusDto& status) { view::picked_list_cleared(status); });
    refresh_guide();
  }

  void operator()(const Command::ToggleCalibrate&) const {
    const bool on = !state.calibrating;
    tray([on](TrayViewState& view) { view::calibration_flag(view, on); });
    panel([on](AppStatusDto& status) { view::calibration_flag(status, on); });
    if (!on) {
      state.overlay->hide();
      state.calibrating = false;
      return;
    }
    std::vector<overlay::CalibrationFrame> frames;
    const auto& regions = state.config.card_regions;
    for (size_t i = 0; i < regions.size() && i < state.card_rects.size(); ++i) {
      frames.emplace_back(regions[i].name, state.card_rects[i]);
    }
    state.overlay->show_calibration(std::move(frames));
    state.calibrating = true;
  }

  void operator()(const Command::SetTheme& command) const { state.ui.send(UiEvent::set_dark_title_bar(command.dark)); }

  void operator()(const Command::SetBand& command) const {
    state.config.band = command.band;
    save();
    updating_on();
    state.tray->show_balloon("正在切换分段", "后台正在同步 [" + command.band + "] 最新大数据...");
    start_data_update(command.band);
  }

  void operator()(const Command::UpdateData&) const {
    updating_on();
    state.tray->show_balloon("正在更新数据", "后台正在拉取最新国服沃林大数据...");
    start_data_update(state.config.band);
  }

  void operator()(const Command::CheckAppUpdate&) const {
    panel([](AppStatusDto& status) { view::checking_message(status); });
    start_release_check(state);
  }

  void operator()(const Command::InstallAppUpdate&) const {
    // Where no installer can be started, the upgrade is the release page's.
    if (!state.update_download_url.empty() && state.services.updater->installs_in_place()) {
      panel([](AppStatusDto& status) { view::downloading(status); });
      start_installer_download(state, state.update_download_url);
      return;
    }
    const std::string& page = state.update_page_url;
    if (starts_with(page, "https://") || starts_with(page, "http://")) {
      (void)state.services.processes->open_web_page(page);
    }
  }

  void operator()(const Command::OpenLog&) const {
    (void)state.services.processes->open_text_file(state.base_dir / "helper.log");
  }

  void operator()(const Command::Quit&) const { state.quit_requested = true; }
};

}  // namespace

void handle_command(WorkerState& state, const tray::TrayCommand& command) {
  state.thread.check();
  std::visit(CommandHandler{state}, command.value);
}

}  // namespace app
