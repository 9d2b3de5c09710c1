#pragma once
// Match-report fetch runs: short-lived threads that build the current-match
// report while the client's game-flow phase calls for one, publish it to the
// panel and log it, and refill an incomplete game report once. The fetcher's
// `fetch_in_flight` flag lets one run fetch at a time.

#include <filesystem>
#include <memory>

namespace lcu {
class LcuClient;
}
namespace matcher {
class AugmentDatabase;
}
namespace sgp {
class SgpFetcher;
}
namespace web_panel {
class WebPanelHandle;
}

namespace app {

// True when the client's game-flow phase is "ChampSelect", "GameStart",
// "InProgress" or "Reconnect".
bool is_active_gameflow_phase(const lcu::LcuClient& lcu);

// The worker's fetch: nothing without a client or while another run holds the
// flag; otherwise takes the flag, clears the history cache when asked, and
// starts match_report_fetch_thread.
void start_match_report_fetch(std::shared_ptr<lcu::LcuClient> lcu, std::shared_ptr<sgp::SgpFetcher> fetcher,
                              std::shared_ptr<const matcher::AugmentDatabase> db,
                              std::shared_ptr<web_panel::WebPanelHandle> panel, std::filesystem::path base_dir,
                              bool clear_history);

// The four run bodies; each is started by whoever took the flag and releases it.
void match_report_fetch_thread(std::shared_ptr<lcu::LcuClient> lcu, std::shared_ptr<sgp::SgpFetcher> fetcher,
                               std::shared_ptr<const matcher::AugmentDatabase> db,
                               std::shared_ptr<web_panel::WebPanelHandle> panel, std::filesystem::path base_dir);
void game_start_fetch_thread(std::shared_ptr<lcu::LcuClient> lcu, std::shared_ptr<sgp::SgpFetcher> fetcher,
                             std::shared_ptr<const matcher::AugmentDatabase> db,
                             std::shared_ptr<web_panel::WebPanelHandle> panel, std::filesystem::path base_dir);
void champ_select_fetch_thread(std::shared_ptr<lcu::LcuClient> lcu, std::shared_ptr<sgp::SgpFetcher> fetcher,
                               std::shared_ptr<const matcher::AugmentDatabase> db,
                               std::shared_ptr<web_panel::WebPanelHandle> panel, std::filesystem::path base_dir);
void team_change_fetch_thread(std::shared_ptr<lcu::LcuClient> lcu, std::shared_ptr<sgp::SgpFetcher> fetcher,
                              std::shared_ptr<const matcher::AugmentDatabase> db,
                              std::shared_ptr<web_panel::WebPanelHandle> panel, std::filesystem::path base_dir);

}  // namespace app
