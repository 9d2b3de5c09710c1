/*
 * Wires an LCU client, a fetcher, a one-champion database and a panel into one FetchContext, so a
 * test can drive fetch code against canned replies and then look at the panel. The replies are
 * keyed by endpoint and can be replaced in mid-run: an action set on a sleeper runs at the very
 * point where the code under test pauses. SetUp builds the whole context before the test body; the
 * body then scripts a phase and a game, starts its work and reads back the panel, the log or the
 * request count.
 */
#pragma once
// A client API fake with a scripted game for the fetch-run and watcher tests:
// the game-flow phase, the session with its two teams, each player's games.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/worker/fetch_runs.h"
#include "fakes/fake_client_api.h"
#include "fakes/fake_gateway.h"
#include "fakes/client_replies.h"
#include "lcu/lcu.h"
#include "matcher/database.h"
#include "sgp/endpoints.h"
#include "sgp/fetcher.h"
#include "web_panel/handle.h"

namespace app::testing {

// Records each wait and runs an optional action in it instead of waiting.
class ScriptedSleeper final : public base::Sleeper {
 public:
  // Copies the action under the lock but calls it after the unlock: an action that calls
  // on_sleep() or slept() on this sleeper would otherwise lock the same non-recursive mutex twice.
  // The wait is recorded first, so the action already finds it in slept().
  void sleep_for(base::Millis duration) override {
    std::function<void(base::Millis)> action;
    {
      std::lock_guard lock(mutex_);
      slept_.push_back(duration.count());
      action = action_;
    }
    if (action) action(duration);
  }
  // An empty function turns the action off. A sleep that has already taken its copy still runs the
  // old one.
  void on_sleep(std::function<void(base::Millis)> action) {
    std::lock_guard lock(mutex_);
    action_ = std::move(action);
  }
  // Hands out a copy, so a test can go through it while another thread is still sleeping.
  std::vector<long long> slept() const {
    std::lock_guard lock(mutex_);
    return slept_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<long long> slept_;
  std::function<void(base::Millis)> action_;
};

class ReportScene : public ::testing::Test {
 protected:
  void SetUp() override {
    sgp::SgpFetcherOptions o;
    o.live_client_base = "https://127.0.0.1:" + std::to_string(fakes::refused_port());
    o.profile_path = dir.path() / "mmr_profile.json";
    o.clock = &clock;
    o.sleeper = &fetch_sleeper;
    lcu::LcuOptions lo;
    lo.lockfile_override = client.lockfile_dir().string();
    // Comes before LcuClient::create(), so a client that connects at once finds the server
    // answering.
    fakes::wait_until_serving(client.server());
    auto db = std::make_shared<matcher::AugmentDatabase>();
    // Id 1 is the championId that game() gives each player and each past game, so those ids have
    // an entry here.
    db->champions["安妮"].id = 1;
    env.lcu = lcu::LcuClient::create(lo).value();
    env.fetcher = sgp::SgpFetcher::create(o);
    env.db = db;
    env.panel = std::make_shared<web_panel::WebPanelHandle>(web_panel::PanelCells::create({}, db), std::nullopt);
    env.base_dir = dir.path();
    env.sleeper = &run_sleeper;
  }
  // Runs before the members are destroyed, so env.lcu is let go while the fake server still
  // exists.
  void TearDown() override { env.lcu.reset(); }

  void flow_phase(const std::string& phase) {
    // An empty phase takes the reply away altogether, which differs from a reply holding an empty
    // string. Otherwise dump() adds the quotes that make the phase a JSON string.
    if (phase.empty()) {
      replies.remove(sgp::endpoints::kGameflowPhase);
    } else {
      replies.set(sgp::endpoints::kGameflowPhase, nlohmann::json(phase).dump());
    }
  }
  // A session of `blue` and `red` players ("b0".., "r0"..), each with `games` games.
  void game(const std::string& phase, int blue, int red, int games = 3) {
    // Explicit arrays, so that a side of 0 players is sent as [] and not as null.
    nlohmann::json one = nlohmann::json::array(), two = nlohmann::json::array();
    for (int i = 0; i < blue; ++i) one.push_back({{"puuid", "b" + std::to_string(i)}, {"championId", 1}});
    for (int i = 0; i < red; ++i) two.push_back({{"puuid", "r" + std::to_string(i)}, {"championId", 1}});
    replies.set(sgp::endpoints::kGameflowSession,
                nlohmann::json{{"phase", phase}, {"gameData", {{"teamOne", one}, {"teamTwo", two}}}}.dump());
    // Champion select carries the blue side alone, as the local player's team.
    nlohmann::json my_team = one;
    replies.set(sgp::endpoints::kChampSelectSession, nlohmann::json{{"myTeam", my_team}}.dump());
    // Scripts b0 to b4 and r0 to r4 whatever the team sizes, so teams of up to five have a history
    // reply for each player.
    for (int i = 0; i < 5; ++i) {
      for (const char* side : {"b", "r"}) {
        const std::string puuid = side + std::to_string(i);
        nlohmann::json list = nlohmann::json::array();
        for (int g = 0; g < games; ++g) {
          // Ids differ between players while `games` is at most 50: the second game (g = 1) of b1
          // is 100 * 2 + 1 = 201 and that of r1 is 251. Even g is a win, so the default three
          // games are two wins and a loss.
          list.push_back({{"gameId", 100 * (i + 1) + g + (side[0] == 'r' ? 50 : 0)},
                          {"participants",
                           nlohmann::json::array({{{"teamId", 100}, {"championId", 1},
                                                   {"stats", {{"kills", 1}, {"deaths", 1}, {"assists", 1}, {"win", g % 2 == 0}}}}})}});
        }
        replies.set(sgp::endpoints::match_history(puuid), nlohmann::json{{"games", {{"games", list}}}}.dump());
        // A valid but empty object: the request succeeds and brings no rank.
        replies.set(sgp::endpoints::ranked_stats(puuid), "{}");
      }
    }
  }

  // Drops what stands before the first "] ", so "[x] done" gives "done"; each line is expected to
  // have that mark. A log that does not exist gives an empty list.
  std::vector<std::string> log_lines() const {
    std::ifstream in(dir.path() / "helper.log");
    std::vector<std::string> out;
    for (std::string line; std::getline(in, line);) out.push_back(line.substr(line.find("] ") + 2));
    return out;
  }
  size_t sessions_read() { return client.server().request_count(sgp::endpoints::kGameflowSession); }
  bool flag_held() const { return env.fetcher->fetch_flag_held(); }
  sgp::MatchPanelSnapshot shown() const { return env.panel->get_snapshot(); }
  // A report the panel shows before the run.
  void show(int blue, int red) {
    sgp::MatchPanelSnapshot s;
    // A phase of its own lets a test tell from shown() whether a run has replaced this report.
    s.phase = "Shown";
    s.blue_team.resize(static_cast<size_t>(blue));
    s.red_team.resize(static_cast<size_t>(red));
    env.panel->update_snapshot(s);
  }

  // The order of the members matters. `replies` needs the server of `client`, and `env`, declared
  // last, is destroyed first, while the clock and the sleepers it was given pointers to are still
  // there.
  fakes::TempDir dir;
  fakes::FakeClientApi client;
  fakes::ClientReplies replies{client.server()};
  base::ManualClock clock;
  ScriptedSleeper fetch_sleeper;  // the fetcher's batch pauses
  ScriptedSleeper run_sleeper;    // the runs' refill pauses
  FetchContext env;
};

}  // namespace app::testing
