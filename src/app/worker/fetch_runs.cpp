#include "app/worker/fetch_runs.h"

#include <functional>

#include "app/files.h"
#include "base/thread.h"
#include "lcu/lcu.h"
#include "sgp/endpoints.h"
#include "sgp/fetcher.h"
#include "web_panel/handle.h"

namespace app {

namespace {

bool is_refill_phase(const std::string& phase) { return phase == "GameStart" || phase == "InProgress"; }

// At least one player without games, or fewer than ten players.
bool is_incomplete(const sgp::MatchPanelSnapshot& report) {
  for (const auto* team : {&report.blue_team, &report.red_team})
    for (const sgp::PlayerReport& row : *team)
      if (row.games == 0) return true;
  return report.blue_team.size() + report.red_team.size() < 10;
}

base::Sleeper& sleeper_of(const FetchContext& env) { return env.sleeper ? *env.sleeper : base::system_sleeper(); }

bool phase_active(const FetchContext& env) { return is_active_gameflow_phase(*env.lcu); }

bool is_active_phase(const std::string& phase) {
  return phase == "ChampSelect" || phase == "GameStart" || phase == "InProgress" || phase == "Reconnect";
}

// The client's phase, or nothing when it cannot be read (the client is gone
// or not answering).
std::optional<std::string> read_phase(const lcu::LcuClient& lcu) {
  auto phase = lcu.get_json_value(sgp::endpoints::kGameflowPhase);
  if (!phase || !phase->is_string()) return std::nullopt;
  return phase->get<std::string>();
}

// True while the phase calls for a report. An inactive phase clears the
// report; a phase that cannot be read keeps it, since the game may well go
// on while the client restarts.
bool still_active(const FetchContext& env) {
  const auto phase = read_phase(*env.lcu);
  if (phase && is_active_phase(*phase)) return true;
  if (phase) env.panel->clear_snapshot();
  return false;
}

void log(const FetchContext& env, const std::string& text) { log_line(env.base_dir, env.panel.get(), text); }

// What a run does with the preliminary roster of its first fetch.
std::function<void(sgp::MatchPanelSnapshot)> preliminary_publisher(FetchRunKind kind, const FetchContext& env) {
  switch (kind) {
    case FetchRunKind::MatchReport:
      return [&env](sgp::MatchPanelSnapshot preliminary) {
        if (!phase_active(env) || !env.panel->get_snapshot().blue_team.empty()) return;
        env.panel->update_snapshot(std::move(preliminary));
      };
    case FetchRunKind::GameStart:
      return [&env](sgp::MatchPanelSnapshot preliminary) {
        if (!phase_active(env)) return;
        const sgp::MatchPanelSnapshot shown = env.panel->get_snapshot();
        if (!shown.blue_team.empty() && !shown.red_team.empty()) return;
        env.panel->update_snapshot(std::move(preliminary));
      };
    case FetchRunKind::ChampSelect:
      return [&env](sgp::MatchPanelSnapshot preliminary) {
        if (!env.panel->get_snapshot().blue_team.empty()) return;
        env.panel->update_snapshot(std::move(preliminary));
      };
    case FetchRunKind::TeamChange:
      break;
  }
  return {};
}

std::optional<sgp::MatchPanelSnapshot> fetch(const FetchContext& env,
                                             const std::function<void(sgp::MatchPanelSnapshot)>& progress) {
  auto report = env.fetcher->fetch_current_match_progressive(*env.lcu, *env.db, progress);
  // Otherwise the gateway would be dropped without a word while the report
  // still says credentials are present.
  if (auto refusal = env.fetcher->take_gateway_certificate_refusal()) {
    log(env, "[SGP] 网关证书未通过校验，战绩改由客户端读取: " + *refusal);
  }
  return report;
}

// The worker's run and the watcher's game run: fetch while the phase is
// active, publish, and refill an incomplete result once after a pause.
void run_game_fetch(FetchRunKind kind, const FetchContext& env, FetchFlag flag) {
  const bool worker_run = kind == FetchRunKind::MatchReport;
  if (worker_run && !still_active(env)) return;
  auto report = fetch(env, preliminary_publisher(kind, env));
  if (!report) return;
  if (!still_active(env)) return;
  const bool refill = is_incomplete(*report) && (!worker_run || is_refill_phase(report->phase));
  log(env, fetch_log_text(*report, false));
  env.panel->update_snapshot(std::move(*report));
  flag.release();
  if (!refill) return;

  sleeper_of(env).sleep_for(worker_run ? kWorkerRefillPause : kWatcherRefillPause);
  if (!still_active(env)) return;
  auto again = FetchFlag::take(env.fetcher);
  if (!again) return;
  auto refilled = fetch(env, {});
  if (!refilled) return;
  if (!still_active(env)) return;
  log(env, fetch_log_text(*refilled, true));
  env.panel->update_snapshot(std::move(*refilled));
}

const char* thread_name(FetchRunKind kind) {
  switch (kind) {
    case FetchRunKind::MatchReport:
      return "match_report_fetch";
    case FetchRunKind::GameStart:
      return "game_start_fetch";
    case FetchRunKind::ChampSelect:
      return "champ_select_fetch";
    case FetchRunKind::TeamChange:
      break;
  }
  return "team_change_fetch";
}

}  // namespace

std::optional<FetchFlag> FetchFlag::take(std::shared_ptr<sgp::SgpFetcher> fetcher) {
  if (!fetcher || !fetcher->try_take_fetch_flag()) return std::nullopt;
  return FetchFlag(std::move(fetcher));
}

FetchFlag::FetchFlag(FetchFlag&& other) noexcept : fetcher_(std::move(other.fetcher_)) { other.fetcher_.reset(); }

FetchFlag::~FetchFlag() { release(); }

void FetchFlag::release() {
  if (fetcher_) fetcher_->release_fetch_flag();
  fetcher_.reset();
}

bool is_active_gameflow_phase(const lcu::LcuClient& lcu) {
  const auto phase = read_phase(lcu);
  return phase && is_active_phase(*phase);
}

std::string fetch_log_text(const sgp::MatchPanelSnapshot& report, bool refill) {
  const std::string counts = " 蓝" + std::to_string(report.blue_team.size()) + "人 红" +
                             std::to_string(report.red_team.size()) + "人";
  if (refill) return "[自动补刷完成] 阶段=" + report.phase + counts;
  // Whether the client gave the gateway's token and region, not whether the gateway answered.
  return "[战绩已更新] 阶段=" + report.phase + counts + " SGP凭据=" + (report.sgp_active ? "有" : "无");
}

void run_fetch(FetchRunKind kind, const FetchContext& env, FetchFlag flag) {
  if (!env.lcu || !env.fetcher || !env.db || !env.panel) return;
  switch (kind) {
    case FetchRunKind::MatchReport:
    case FetchRunKind::GameStart:
      run_game_fetch(kind, env, std::move(flag));
      return;
    case FetchRunKind::ChampSelect:
      if (auto report = fetch(env, preliminary_publisher(kind, env))) {
        log(env, fetch_log_text(*report, false));
        env.panel->update_snapshot(std::move(*report));
      }
      return;
    case FetchRunKind::TeamChange:
      if (auto report = fetch(env, {})) env.panel->update_snapshot(std::move(*report));
      return;
  }
}

bool start_fetch_run(FetchRunKind kind, const FetchContext& env) {
  auto flag = FetchFlag::take(env.fetcher);
  if (!flag) return false;
  // The flag travels with the body; a thread that never starts drops the
  // body and with it the flag.
  auto held = std::make_shared<FetchFlag>(std::move(*flag));
  return base::spawn_detached(thread_name(kind), [kind, env, held] { run_fetch(kind, env, std::move(*held)); });
}

bool start_match_report_fetch(const FetchContext& env, bool clear_history) {
  if (!env.lcu || !env.fetcher) return false;
  auto flag = FetchFlag::take(env.fetcher);
  if (!flag) return false;
  if (clear_history) env.fetcher->clear_history_cache();
  auto held = std::make_shared<FetchFlag>(std::move(*flag));
  return base::spawn_detached(thread_name(FetchRunKind::MatchReport),
                              [env, held] { run_fetch(FetchRunKind::MatchReport, env, std::move(*held)); });
}

}  // namespace app
