/*
 * Polls the client's game-flow phase and turns its changes into report fetch runs, report resets
 * and panel status updates. A round compares the reading with the last phase that was answered: a
 * change goes through on_change, while an unchanged phase leads at most to a team check in
 * champion select or a new fetch after failed readings. The state is kept without a lock, so one
 * thread has to run the rounds.
 */
#include "app/worker/game_flow.h"

#include <utility>

#include "app/files.h"
#include "app/worker/status_view.h"
#include "lcu/lcu.h"
#include "sgp/endpoints.h"
#include "sgp/fetcher.h"
#include "sgp/json_read.h"
#include "web_panel/handle.h"

namespace app {

namespace {

bool is_reset_phase(const std::string& phase) {
  return phase == "None" || phase == "Lobby" || phase == "EndOfGame" || phase == "PreEndOfGame" ||
         phase == "WaitingForStats";
}

bool is_game_phase(const std::string& phase) {
  return phase == "GameStart" || phase == "InProgress" || phase == "Reconnect";
}

}  // namespace

GameFlowWatcher::GameFlowWatcher(FetchContext env, bool auto_open_match_panel, UiProxy ui, RunStarter start_run)
    : env_(std::move(env)), auto_open_(auto_open_match_panel), ui_(std::move(ui)), start_run_(std::move(start_run)) {
  // The default starter captures `this` and reads env_ through it, so the watcher has to stay at
  // its address while rounds run.
  if (!start_run_) start_run_ = [this](FetchRunKind kind) { return start_fetch_run(kind, env_); };
}

void GameFlowWatcher::round() {
  std::string phase;
  if (auto reply = env_.lcu->get_json_value(sgp::endpoints::kGameflowPhase); reply && reply->is_string()) {
    phase = reply->get<std::string>();
  }
  follow_client(!phase.empty());
  // previous_ keeps its value through a failed reading, so a short outage during InProgress is not
  // taken for a new game afterwards.
  if (phase.empty()) {
    unanswered_ = true;
    return;
  }
  const bool answered_again = std::exchange(unanswered_, false);
  if (phase == previous_) {
    if (phase == "ChampSelect") {
      check_own_team();
    } else if (answered_again && is_game_phase(phase)) {
      client_back_in_game(phase);
    }
    return;
  }
  const std::string old = std::move(previous_);
  previous_ = phase;
  on_change(phase, old);
}

void GameFlowWatcher::on_change(const std::string& phase, const std::string& old) {
  if (is_reset_phase(phase)) {
    env_.fetcher->clear_history_cache();
    env_.panel->clear_snapshot();
    team_.clear();
    return;
  }
  if (phase == "ChampSelect") {
    start_run_(FetchRunKind::ChampSelect);
    // With the team emptied, the next session read with members differs from it and starts a
    // TeamChange run.
    team_.clear();
    return;
  }
  if (phase == "GameStart" || phase == "InProgress") {
    // GameStart to InProgress is the same game moving on: the report is fetched again, without the
    // log line and the window.
    if (is_game_phase(old)) {
      start_run_(FetchRunKind::GameStart);
    } else {
      game_begins(phase);
    }
    return;
  }
  // Reconnect after GameStart or InProgress needs nothing new. From any other phase, such as the
  // empty one of a watcher started mid-game, it counts as a game beginning.
  if (phase == "Reconnect" && old != "GameStart" && old != "InProgress") game_begins(phase);
}

void GameFlowWatcher::game_begins(const std::string& phase) {
  log_line(env_.base_dir, env_.panel.get(), "[GameFlow] 进入" + phase + "，秒拉双方10人战绩");
  if (auto_open_) ui_.send(UiEvent::show_main_window());
  start_run_(FetchRunKind::GameStart);
}

// The game went on while the client was gone or did not answer: the report
// shown may be from before, or cleared by a refresh that found no client.
void GameFlowWatcher::client_back_in_game(const std::string& phase) {
  log_line(env_.base_dir, env_.panel.get(), "[GameFlow] 客户端恢复连接（" + phase + "），重新拉取双方10人战绩");
  start_run_(FetchRunKind::GameStart);
}

void GameFlowWatcher::follow_client(bool answers) {
  // client_answers_ starts without a value, so the first reading reaches the panel whether it is
  // true or false.
  if (client_answers_ == answers) return;
  client_answers_ = answers;
  env_.panel->update_status([answers](web_panel::AppStatusDto& status) { view::client_answers(status, answers); });
}

void GameFlowWatcher::check_own_team() {
  auto session = env_.lcu->get_json_value(sgp::endpoints::kChampSelectSession);
  if (!session) return;
  const nlohmann::json* members = sgp::json_read::member(*session, "myTeam");
  if (members == nullptr || !members->is_array()) return;
  std::vector<int32_t> team;
  for (const nlohmann::json& member : *members) team.push_back(sgp::json_read::i32_or_zero(member, "championId"));
  // The comparison includes the order, so {1, 2} becoming {2, 1} is a change too.
  if (team.empty() || team == team_) return;
  start_run_(FetchRunKind::TeamChange);
  team_ = std::move(team);
}

void run_gameflow_watcher(GameFlowWatcher& watcher, base::Sleeper& sleeper) {
  for (;;) {
    watcher.round();
    sleeper.sleep_for(kGameFlowPollInterval);
  }
}

void gameflow_watcher(FetchContext context, bool auto_open_match_panel, UiProxy ui) {
  GameFlowWatcher watcher(std::move(context), auto_open_match_panel, std::move(ui));
  run_gameflow_watcher(watcher, base::system_sleeper());
}

}  // namespace app
