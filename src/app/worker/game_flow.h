#pragma once
// The game-flow watcher: a thread that follows the client's game-flow phase
// every 0.4 s, resets the match report when a game is over or the player is
// back in the lobby, and starts report fetch runs when champion select or a
// game begins and when the own team's champions change in champion select,
// fetches the game's report again when the client answers again during a
// game, and keeps the panel's client status with its readings.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ui_event.h"
#include "app/worker/fetch_runs.h"
#include "base/clock.h"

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

inline constexpr base::Millis kGameFlowPollInterval{400};

// The thread body; never returns. `auto_open_match_panel` is the setting's
// value when the watcher starts: later changes do not reach it.
void gameflow_watcher(FetchContext context, bool auto_open_match_panel, UiProxy ui);

// The watcher's state and one round of it.
class GameFlowWatcher {
 public:
  // Starts a run after taking the flag; false when it did not start.
  using RunStarter = std::function<bool(FetchRunKind)>;

  // `start_run` defaults to start_fetch_run over `env`.
  GameFlowWatcher(FetchContext env, bool auto_open_match_panel, UiProxy ui, RunStarter start_run = {});

  // Reads the phase and acts on a change (or, in champion select, on a
  // change of the own team's champions).
  void round();

  const std::string& previous_phase() const { return previous_; }
  const std::vector<int32_t>& remembered_team() const { return team_; }

 private:
  void on_change(const std::string& phase, const std::string& old);
  void check_own_team();
  void game_begins(const std::string& phase);
  void client_back_in_game(const std::string& phase);
  // Keeps the panel's client status with the last reading.
  void follow_client(bool answers);

  FetchContext env_;
  bool auto_open_;
  UiProxy ui_;
  RunStarter start_run_;
  std::string previous_;
  std::vector<int32_t> team_;
  bool unanswered_ = false;  // the last reading failed
  std::optional<bool> client_answers_;
};

// Rounds every 0.4 s for ever (tests end it by throwing from the sleeper).
[[noreturn]] void run_gameflow_watcher(GameFlowWatcher& watcher, base::Sleeper& sleeper);

}  // namespace app
