#pragma once
// The game-flow watcher: a thread that follows the client's game-flow phase
// every 0.4 s, resets the match report when a game is over or the player is
// back in the lobby, and starts report fetch runs when champion select or a
// game begins and when the own team's champions change in champion select.

#include <filesystem>
#include <memory>

#include "app/ui_event.h"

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

// The thread body; never returns. `auto_open_match_panel` is the setting's
// value when the watcher starts: later changes do not reach it.
void gameflow_watcher(std::shared_ptr<lcu::LcuClient> lcu, std::shared_ptr<sgp::SgpFetcher> fetcher,
                      std::shared_ptr<const matcher::AugmentDatabase> db,
                      std::shared_ptr<web_panel::WebPanelHandle> panel, std::filesystem::path base_dir,
                      bool auto_open_match_panel, UiProxy ui);

}  // namespace app
