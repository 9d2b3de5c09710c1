#pragma once
// What the user sees outside the game windows: the panel's application status
// and the tray's view state. Their first values, and every change the worker
// makes to them, each one small function over the record applied under the
// record's lock as one unit. Only the start-up client status change reads the
// record.

#include <cstdint>
#include <string>
#include <vector>

#include "app/worker/services.h"
#include "web_panel/state.h"

namespace config {
struct Config;
}
namespace matcher {
class AugmentDatabase;
}

namespace app::view {

inline constexpr const char* kAppVersion = "1.0.1";
inline constexpr const char* kIdleText = "待机中";
inline constexpr const char* kFirstTrayIdleText = "待机中（等待选人或对局）";
inline constexpr const char* kDetectingClient = "检测客户端中...";
inline constexpr const char* kChampSelectText = "选人阶段";

web_panel::AppStatusDto first_status(const config::Config& config, const matcher::AugmentDatabase& db,
                                     int32_t screen_w, int32_t screen_h, bool ocr_ready);
TrayViewState first_tray_view(const config::Config& config, const matcher::AugmentDatabase& db);

// Panel status changes.
void client_status(web_panel::AppStatusDto& status, bool found);  // only while still detecting
// The game-flow watcher's reading: the client answered its last question or not.
void client_answers(web_panel::AppStatusDto& status, bool answers);
void idle_after_champ_select(web_panel::AppStatusDto& status);
void idle_after_game(web_panel::AppStatusDto& status);
void picked_list(web_panel::AppStatusDto& status, std::vector<std::string> picked);
void picked_list_cleared(web_panel::AppStatusDto& status);
void auto_open_flag(web_panel::AppStatusDto& status, bool on);
void chat_hotkey_flag(web_panel::AppStatusDto& status, bool on);
void bench_swap_flag(web_panel::AppStatusDto& status, bool on);
void bench_flag(web_panel::AppStatusDto& status, bool on);
void build_flag(web_panel::AppStatusDto& status, bool on);
void hud_scale(web_panel::AppStatusDto& status, float scale);
void wishlist(web_panel::AppStatusDto& status, std::vector<int32_t> ids);
void calibration_flag(web_panel::AppStatusDto& status, bool on);
void ocr_ready(web_panel::AppStatusDto& status, bool ready);
void patch_and_band(web_panel::AppStatusDto& status, std::string patch, std::string band);
void updating(web_panel::AppStatusDto& status, bool on);
void checking_message(web_panel::AppStatusDto& status);
void update_result(web_panel::AppStatusDto& status, const UpdateCheckResult& result);
void update_failure(web_panel::AppStatusDto& status, const std::string& error);
void downloading(web_panel::AppStatusDto& status);
void download_ended(web_panel::AppStatusDto& status, std::string message);
void game_status(web_panel::AppStatusDto& status, std::string text, std::string champion);
void champ_select_status(web_panel::AppStatusDto& status, std::string text);
void champ_select_to_game(web_panel::AppStatusDto& status, std::string text, std::string champion);
void bench_list(web_panel::AppStatusDto& status, std::vector<web_panel::BenchHeroDto> bench);

// Tray view changes.
void idle(TrayViewState& view);
void status_text(TrayViewState& view, std::string text);
void auto_open_flag(TrayViewState& view, bool on);
void bench_flag(TrayViewState& view, bool on);
void build_flag(TrayViewState& view, bool on);
void calibration_flag(TrayViewState& view, bool on);
void patch_and_band(TrayViewState& view, std::string patch, std::string band);
void updating(TrayViewState& view, bool on);

}  // namespace app::view
