#include "app/worker/game_flow.h"

namespace app {

void gameflow_watcher(std::shared_ptr<lcu::LcuClient>, std::shared_ptr<sgp::SgpFetcher>,
                      std::shared_ptr<const matcher::AugmentDatabase>, std::shared_ptr<web_panel::WebPanelHandle>,
                      std::filesystem::path, bool, UiProxy) {}

}  // namespace app
