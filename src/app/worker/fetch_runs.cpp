#include "app/worker/fetch_runs.h"

namespace app {

bool is_active_gameflow_phase(const lcu::LcuClient&) { return false; }

void start_match_report_fetch(std::shared_ptr<lcu::LcuClient>, std::shared_ptr<sgp::SgpFetcher>,
                              std::shared_ptr<const matcher::AugmentDatabase>,
                              std::shared_ptr<web_panel::WebPanelHandle>, std::filesystem::path, bool) {}

void match_report_fetch_thread(std::shared_ptr<lcu::LcuClient>, std::shared_ptr<sgp::SgpFetcher>,
                               std::shared_ptr<const matcher::AugmentDatabase>,
                               std::shared_ptr<web_panel::WebPanelHandle>, std::filesystem::path) {}
void game_start_fetch_thread(std::shared_ptr<lcu::LcuClient>, std::shared_ptr<sgp::SgpFetcher>,
                             std::shared_ptr<const matcher::AugmentDatabase>,
                             std::shared_ptr<web_panel::WebPanelHandle>, std::filesystem::path) {}
void champ_select_fetch_thread(std::shared_ptr<lcu::LcuClient>, std::shared_ptr<sgp::SgpFetcher>,
                               std::shared_ptr<const matcher::AugmentDatabase>,
                               std::shared_ptr<web_panel::WebPanelHandle>, std::filesystem::path) {}
void team_change_fetch_thread(std::shared_ptr<lcu::LcuClient>, std::shared_ptr<sgp::SgpFetcher>,
                              std::shared_ptr<const matcher::AugmentDatabase>,
                              std::shared_ptr<web_panel::WebPanelHandle>, std::filesystem::path) {}

}  // namespace app
