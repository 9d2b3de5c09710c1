/*
 * Builds the first panel status and the first tray view from the settings and the database, then
 * changes them through small setters that only write fields of the record they are given. Panel
 * and tray are separate records with overloads of the same name, so a change shown in both places
 * takes two calls. The setters for a change of phase also empty lists that would otherwise show
 * stale entries.
 */
#include "app/worker/status_view.h"

#include "config/config.h"
#include "matcher/database.h"

namespace app::view {

using web_panel::AppStatusDto;

// Start-up needs this record before the panel exists, because start_panel takes it as the opening
// status. The client text begins as kDetectingClient, the mark that client_status later looks for.
AppStatusDto first_status(const config::Config& config, const matcher::AugmentDatabase& db, int32_t screen_w,
                          int32_t screen_h, bool ocr_ready) {
  AppStatusDto status;
  status.status_text = kIdleText;
  status.app_version = kAppVersion;
  status.patch = db.patch;
  status.band = db.band;
  status.bench_wishlist_ids = config.bench_wishlist_ids;
  // Equal to the running version until update_result stores the one a check reported.
  status.latest_version = kAppVersion;
  // A 1920 by 1080 screen gives "1920x1080"; start-up has already raised both sides to at least 1.
  status.screen_info = std::to_string(screen_w) + "x" + std::to_string(screen_h);
  status.lcu_status = kDetectingClient;
  status.hud_scale = config.hud_scale;
  status.show_bench = config.show_champ_select_bench;
  status.show_build = config.show_build_and_enemy_tips;
  status.auto_open_panel = config.auto_open_match_panel;
  status.enable_chat_hotkey = config.enable_ingame_chat_hotkey;
  status.auto_bench_swap = config.auto_bench_swap;
  status.calibrate_on = false;
  status.updating = false;
  status.update_available = false;
  status.update_downloading = false;
  status.ocr_ready = ocr_ready;
  return status;
}

// Uses a longer idle text than idle(), which writes the plain kIdleText from then on.
TrayViewState first_tray_view(const config::Config& config, const matcher::AugmentDatabase& db) {
  TrayViewState view;
  view.status_text = kFirstTrayIdleText;
  view.patch = db.patch;
  view.band = db.band;
  view.show_bench = config.show_champ_select_bench;
  view.show_build = config.show_build_and_enemy_tips;
  view.auto_open_panel = config.auto_open_match_panel;
  view.calibrate = false;
  view.updating = false;
  return view;
}

void client_status(AppStatusDto& status, bool found) {
  // The start-up look-up runs in its own job and may finish after client_answers has written a
  // reading. Once the text is no longer kDetectingClient, the late result is dropped instead of
  // replacing the newer one.
  if (status.lcu_status != kDetectingClient) return;
  client_answers(status, found);
}

// Has no such guard: the latest reading wins, so the text can switch back and forth as the client
// comes and goes.
void client_answers(AppStatusDto& status, bool answers) {
  status.lcu_status = answers ? web_panel::kClientFoundStatus : web_panel::kClientMissingStatus;
}

// Empties only the bench; the champion and the picked augments are left to idle_after_game.
void idle_after_champ_select(AppStatusDto& status) {
  status.status_text = kIdleText;
  status.bench_champions.clear();
}

void idle_after_game(AppStatusDto& status) {
  status.status_text = kIdleText;
  status.current_champion.clear();
  status.picked_augments.clear();
}

// Replaces the whole list, so the caller passes all picks so far, not just the new one.
void picked_list(AppStatusDto& status, std::vector<std::string> picked) { status.picked_augments = std::move(picked); }
void picked_list_cleared(AppStatusDto& status) { status.picked_augments.clear(); }
void auto_open_flag(AppStatusDto& status, bool on) { status.auto_open_panel = on; }
void chat_hotkey_flag(AppStatusDto& status, bool on) { status.enable_chat_hotkey = on; }
void bench_swap_flag(AppStatusDto& status, bool on) { status.auto_bench_swap = on; }
void bench_flag(AppStatusDto& status, bool on) { status.show_bench = on; }
void build_flag(AppStatusDto& status, bool on) { status.show_build = on; }
void hud_scale(AppStatusDto& status, float scale) { status.hud_scale = scale; }
void wishlist(AppStatusDto& status, std::vector<int32_t> ids) { status.bench_wishlist_ids = std::move(ids); }
void calibration_flag(AppStatusDto& status, bool on) { status.calibrate_on = on; }
void ocr_ready(AppStatusDto& status, bool ready) { status.ocr_ready = ready; }

void patch_and_band(AppStatusDto& status, std::string patch, std::string band) {
  status.patch = std::move(patch);
  status.band = std::move(band);
}

void updating(AppStatusDto& status, bool on) { status.updating = on; }
void checking_message(AppStatusDto& status) { status.update_message = "正在检查软件新版本..."; }

void update_result(AppStatusDto& status, const UpdateCheckResult& result) {
  status.update_available = result.has_update;
  status.latest_version = result.latest_version;
  status.update_notes = result.release_notes;
  status.update_url = result.release_page_url;
  // With an update to 1.0.2 the text names v1.0.2; without one it names kAppVersion, not
  // latest_version. The std::string wrapper is needed because two plain C strings cannot be joined
  // with +.
  status.update_message = result.has_update ? "发现新版本 v" + result.latest_version + "，可一键在线升级"
                                            : std::string("当前已是最新版本 v") + kAppVersion;
}

// Only the message changes, so the version, notes and link from an earlier successful check stay
// in place.
void update_failure(AppStatusDto& status, const std::string& error) { status.update_message = "检查更新失败: " + error; }

void downloading(AppStatusDto& status) {
  status.update_downloading = true;
  status.update_message = "正在高速下载新版安装程序，请稍候...";
}

// Serves success and failure alike: the flag set by downloading() drops, and the message alone
// tells the outcome.
void download_ended(AppStatusDto& status, std::string message) {
  status.update_downloading = false;
  status.update_message = std::move(message);
}

// Also empties the picks, so a call in mid-game must be followed by picked_list to show them
// again. The bench is untouched, unlike in champ_select_to_game.
void game_status(AppStatusDto& status, std::string text, std::string champion) {
  status.status_text = std::move(text);
  status.current_champion = std::move(champion);
  status.picked_augments.clear();
}

// The bench stays empty until bench_list fills it, so no champions from an earlier session show.
void champ_select_status(AppStatusDto& status, std::string text) {
  status.status_text = std::move(text);
  status.bench_champions.clear();
}

void champ_select_to_game(AppStatusDto& status, std::string text, std::string champion) {
  status.status_text = std::move(text);
  status.current_champion = std::move(champion);
  status.picked_augments.clear();
  status.bench_champions.clear();
}

// An empty vector clears the bench.
void bench_list(AppStatusDto& status, std::vector<web_panel::BenchHeroDto> bench) {
  status.bench_champions = std::move(bench);
}

void idle(TrayViewState& view) { view.status_text = kIdleText; }
void status_text(TrayViewState& view, std::string text) { view.status_text = std::move(text); }
void auto_open_flag(TrayViewState& view, bool on) { view.auto_open_panel = on; }
void bench_flag(TrayViewState& view, bool on) { view.show_bench = on; }
void build_flag(TrayViewState& view, bool on) { view.show_build = on; }
void calibration_flag(TrayViewState& view, bool on) { view.calibrate = on; }

void patch_and_band(TrayViewState& view, std::string patch, std::string band) {
  view.patch = std::move(patch);
  view.band = std::move(band);
}

void updating(TrayViewState& view, bool on) { view.updating = on; }

}  // namespace app::view
