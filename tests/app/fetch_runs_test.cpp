#include "app/worker/fetch_runs.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "report_scene.h"

namespace app {
namespace {

using testing::ReportScene;

class FetchRuns : public ReportScene {
 protected:
  void run(FetchRunKind kind) {
    auto flag = FetchFlag::take(env.fetcher);
    ASSERT_TRUE(flag);
    run_fetch(kind, env, std::move(*flag));
    EXPECT_FALSE(flag_held());
  }
};

TEST_F(FetchRuns, ActivePhases) {
  const std::pair<const char*, bool> cases[] = {{"ChampSelect", true}, {"GameStart", true},  {"InProgress", true},
                                                {"Reconnect", true},   {"Lobby", false},     {"inprogress", false},
                                                {"EndOfGame", false},  {"", false}};
  for (auto [phase, active] : cases) {
    flow_phase(phase);
    EXPECT_EQ(is_active_gameflow_phase(*env.lcu), active) << phase;
  }
  replies.set(sgp::endpoints::kGameflowPhase, R"({"phase":"InProgress"})");
  EXPECT_FALSE(is_active_gameflow_phase(*env.lcu));
}

TEST_F(FetchRuns, RunTable) {
  struct Case {
    const char* name;
    FetchRunKind kind;
    const char* phase;
    int blue, red;
    std::vector<std::string> logs;
    std::vector<long long> pauses;
  };
  const Case cases[] = {
      {"complete game", FetchRunKind::MatchReport, "InProgress", 5, 5,
       {"[战绩已更新] 阶段=InProgress 蓝5人 红5人 SGP凭据=无"}, {}},
      {"short game is refilled", FetchRunKind::MatchReport, "InProgress", 4, 5,
       {"[战绩已更新] 阶段=InProgress 蓝4人 红5人 SGP凭据=无", "[自动补刷完成] 阶段=InProgress 蓝4人 红5人"}, {2800}},
      {"watcher's short game", FetchRunKind::GameStart, "InProgress", 4, 5,
       {"[战绩已更新] 阶段=InProgress 蓝4人 红5人 SGP凭据=无", "[自动补刷完成] 阶段=InProgress 蓝4人 红5人"}, {3500}},
      {"worker's champion select is not a game", FetchRunKind::MatchReport, "ChampSelect", 5, 0,
       {"[战绩已更新] 阶段=ChampSelect 蓝5人 红0人 SGP凭据=无"}, {}},
      {"watcher's game run refills it anyway", FetchRunKind::GameStart, "ChampSelect", 5, 0,
       {"[战绩已更新] 阶段=ChampSelect 蓝5人 红0人 SGP凭据=无", "[自动补刷完成] 阶段=ChampSelect 蓝5人 红0人"}, {3500}},
      {"champion select run", FetchRunKind::ChampSelect, "ChampSelect", 5, 0,
       {"[战绩已更新] 阶段=ChampSelect 蓝5人 红0人 SGP凭据=无"}, {}},
      {"team change publishes silently", FetchRunKind::TeamChange, "ChampSelect", 5, 0, {}, {}},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(dir.path() / "helper.log");
    env.panel->clear_snapshot();
    env.fetcher->clear_history_cache();
    flow_phase(c.phase);
    game(c.phase, c.blue, c.red);
    const size_t pauses_before = run_sleeper.slept().size();
    run(c.kind);
    EXPECT_EQ(log_lines(), c.logs) << c.name;
    const auto slept = run_sleeper.slept();
    EXPECT_EQ(std::vector<long long>(slept.begin() + static_cast<long>(pauses_before), slept.end()), c.pauses)
        << c.name;
    EXPECT_EQ(shown().phase, c.phase) << c.name;
    EXPECT_EQ(shown().blue_team.size(), static_cast<size_t>(c.blue)) << c.name;
    EXPECT_EQ(shown().red_team.size(), static_cast<size_t>(c.red)) << c.name;
  }
}

TEST_F(FetchRuns, PlayersWithoutGamesAreRefilled) {
  flow_phase("InProgress");
  game("InProgress", 5, 5, 0);
  run(FetchRunKind::MatchReport);
  EXPECT_EQ(run_sleeper.slept(), (std::vector<long long>{2800}));
  EXPECT_EQ(sessions_read(), 2u);
}

TEST_F(FetchRuns, WorkerRunOutsideAnActivePhaseResets) {
  show(5, 5);
  flow_phase("Lobby");
  game("InProgress", 5, 5);
  run(FetchRunKind::MatchReport);
  EXPECT_EQ(shown(), sgp::MatchPanelSnapshot{});
  EXPECT_EQ(sessions_read(), 0u);
  EXPECT_TRUE(log_lines().empty());
}

// "刷新战绩" while the client restarts during a game: the report stays.
TEST_F(FetchRuns, ARunThatCannotReadThePhaseKeepsTheReport) {
  game("InProgress", 5, 5);
  const struct {
    const char* name;
    std::function<void()> lose_the_phase;
  } cases[] = {
      {"phase not answered", [&] { flow_phase(""); }},
      {"client stopped", [&] { client.server().stop(); }},
  };
  for (const auto& c : cases) {
    c.lose_the_phase();
    for (FetchRunKind kind : {FetchRunKind::MatchReport, FetchRunKind::GameStart}) {
      show(5, 5);
      run(kind);
      EXPECT_EQ(shown().phase, "Shown") << c.name;
      EXPECT_EQ(shown().blue_team.size(), 5u) << c.name;
    }
  }
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(FetchRuns, PhaseLostDuringTheRefillPauseKeepsTheFirstReport) {
  flow_phase("InProgress");
  game("InProgress", 4, 5);
  run_sleeper.on_sleep([&](base::Millis) { flow_phase(""); });
  run(FetchRunKind::MatchReport);
  EXPECT_EQ(shown().phase, "InProgress");
  EXPECT_EQ(shown().blue_team.size(), 4u);
  EXPECT_EQ(log_lines().size(), 1u);
}

// The gateway's certificate fails the check: the report comes from the client
// API, and the log says why, once, not at every run.
TEST_F(FetchRuns, ARefusedGatewayCertificateIsLoggedOnce) {
  fakes::TestCa trusted;
  fakes::TestCa stranger;
  fakes::FakeGateway gateway(stranger, "hn10.gateway.test");
  sgp::SgpFetcherOptions o;
  o.live_client_base = "https://127.0.0.1:" + std::to_string(fakes::refused_port());
  o.profile_path = dir.path() / "mmr_profile.json";
  o.clock = &clock;
  o.sleeper = &fetch_sleeper;
  o.gateway_hosts = sgp::GatewayHosts{".gateway.test", ".gateway2.test", static_cast<uint16_t>(gateway.port())};
  o.extra_ca_file = trusted.cert_file();
  o.gateway_pins = {{"hn10.gateway.test", gateway.port(), "127.0.0.1"}};
  env.fetcher = sgp::SgpFetcher::create(o);
  replies.set(sgp::endpoints::kLeagueSessionToken, R"("tok-1")");
  replies.set(sgp::endpoints::kRsoAuthorization, R"({"currentPlatformId":"HN10"})");
  flow_phase("ChampSelect");
  game("ChampSelect", 5, 0);
  for (int round = 0; round < 2; ++round) {
    env.fetcher->clear_history_cache();
    run(FetchRunKind::ChampSelect);
    EXPECT_EQ(shown().blue_team.size(), 5u);
  }
  const auto lines = log_lines();
  ASSERT_EQ(lines.size(), 3u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0].rfind("[SGP] 网关证书未通过校验，战绩改由客户端读取: hn10.gateway.test: ", 0), 0u) << lines[0];
  EXPECT_EQ(lines[1], "[战绩已更新] 阶段=ChampSelect 蓝5人 红0人 SGP凭据=有");
  EXPECT_EQ(lines[2], "[战绩已更新] 阶段=ChampSelect 蓝5人 红0人 SGP凭据=有");
  EXPECT_EQ(shown().blue_team[0].games, 3u) << "the histories came from the client API";
}

TEST_F(FetchRuns, NoSessionChangesNothing) {
  show(2, 0);
  flow_phase("InProgress");
  for (FetchRunKind kind :
       {FetchRunKind::MatchReport, FetchRunKind::GameStart, FetchRunKind::ChampSelect, FetchRunKind::TeamChange}) {
    run(kind);
    EXPECT_EQ(shown().phase, "Shown");
  }
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(FetchRuns, PhaseEndingDuringTheFetchResetsInsteadOfPublishing) {
  show(5, 5);
  flow_phase("InProgress");
  game("InProgress", 5, 5);
  fetch_sleeper.on_sleep([&](base::Millis) { flow_phase("EndOfGame"); });
  run(FetchRunKind::GameStart);
  EXPECT_EQ(shown(), sgp::MatchPanelSnapshot{});
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(FetchRuns, GameEndingDuringTheRefillPauseResets) {
  flow_phase("InProgress");
  game("InProgress", 4, 5);
  run_sleeper.on_sleep([&](base::Millis) {
    EXPECT_FALSE(flag_held()) << "the flag is free during the pause";
    flow_phase("EndOfGame");
  });
  run(FetchRunKind::MatchReport);
  EXPECT_EQ(shown(), sgp::MatchPanelSnapshot{});
  EXPECT_EQ(sessions_read(), 1u);
  EXPECT_EQ(log_lines().size(), 1u);
}

TEST_F(FetchRuns, RefillIsSkippedWhileAnotherRunHoldsTheFlag) {
  flow_phase("InProgress");
  game("InProgress", 4, 5);
  std::optional<FetchFlag> other;
  run_sleeper.on_sleep([&](base::Millis) {
    if (auto taken = FetchFlag::take(env.fetcher)) other.emplace(std::move(*taken));
  });
  auto flag = FetchFlag::take(env.fetcher);
  run_fetch(FetchRunKind::MatchReport, env, std::move(*flag));
  ASSERT_TRUE(other);
  EXPECT_EQ(sessions_read(), 1u);
  EXPECT_EQ(log_lines().size(), 1u);
  EXPECT_EQ(shown().blue_team.size(), 4u);
  EXPECT_TRUE(flag_held()) << "the other run's flag is left alone";
}

TEST_F(FetchRuns, PreliminaryRosterOnlyWhereTheTableSays) {
  struct Case {
    const char* name;
    FetchRunKind kind;
    const char* flow;  // phase answered while the callback runs
    int shown_blue, shown_red;
    bool published;
  };
  const Case cases[] = {
      {"worker, empty panel", FetchRunKind::MatchReport, "InProgress", 0, 0, true},
      {"worker, panel shows a team", FetchRunKind::MatchReport, "InProgress", 5, 0, false},
      {"watcher's game, panel shows one team", FetchRunKind::GameStart, "InProgress", 5, 0, true},
      {"watcher's game, panel shows both", FetchRunKind::GameStart, "InProgress", 5, 5, false},
      {"watcher's champion select, no phase asked", FetchRunKind::ChampSelect, "", 0, 0, true},
      {"watcher's champion select, panel shows a team", FetchRunKind::ChampSelect, "", 3, 0, false},
      {"team change never", FetchRunKind::TeamChange, "ChampSelect", 0, 0, false},
  };
  for (const Case& c : cases) {
    env.fetcher->clear_history_cache();
    show(c.shown_blue, c.shown_red);
    game(c.kind == FetchRunKind::ChampSelect || c.kind == FetchRunKind::TeamChange ? "ChampSelect" : "InProgress", 5,
         5);
    flow_phase(c.flow);
    std::optional<sgp::MatchPanelSnapshot> during;
    fetch_sleeper.on_sleep([&](base::Millis) {
      if (!during) during = shown();
      flow_phase(c.kind == FetchRunKind::ChampSelect ? "ChampSelect" : "InProgress");
    });
    run(c.kind);
    ASSERT_TRUE(during) << c.name;
    const bool preliminary = !during->blue_team.empty() && during->blue_team[0].streak_text == "加载中";
    EXPECT_EQ(preliminary, c.published) << c.name;
    fetch_sleeper.on_sleep({});
  }
}

TEST_F(FetchRuns, StartMatchReportFetch) {
  flow_phase("InProgress");
  game("InProgress", 5, 5);
  auto cached = [&] {
    return env.fetcher->with_history_cache([&](auto& cache) { return cache.count("kept") > 0; });
  };
  auto keep_one = [&] { env.fetcher->store_history_entry("kept", {1, sgp::History{sgp::RawMatchRecord{}}}); };
  keep_one();

  FetchContext no_client = env;
  no_client.lcu.reset();
  EXPECT_FALSE(start_match_report_fetch(no_client, true));
  EXPECT_TRUE(cached());
  EXPECT_FALSE(flag_held());

  auto other = FetchFlag::take(env.fetcher);
  EXPECT_FALSE(start_match_report_fetch(env, true));
  EXPECT_TRUE(cached());
  other.reset();

  EXPECT_TRUE(start_match_report_fetch(env, true));
  EXPECT_FALSE(cached());
  for (int i = 0; i < 500 && (flag_held() || shown().red_team.empty()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(flag_held());
  EXPECT_EQ(shown().red_team.size(), 5u);
}

TEST_F(FetchRuns, FlagGuardReleasesOnEveryWayOut) {
  {
    auto flag = FetchFlag::take(env.fetcher);
    ASSERT_TRUE(flag);
    EXPECT_FALSE(FetchFlag::take(env.fetcher));
  }
  EXPECT_FALSE(flag_held());
  {
    auto flag = FetchFlag::take(env.fetcher);
    FetchFlag moved = std::move(*flag);
    flag.reset();
    EXPECT_TRUE(flag_held()) << "a moved-from guard gives nothing back";
    moved.release();
    EXPECT_FALSE(flag_held());
    auto again = FetchFlag::take(env.fetcher);
    ASSERT_TRUE(again);
    moved.release();
    EXPECT_TRUE(flag_held()) << "a guard released once does not free another run's flag";
  }
  EXPECT_FALSE(flag_held());
  // A run missing its pieces still frees the flag.
  auto flag = FetchFlag::take(env.fetcher);
  FetchContext broken = env;
  broken.db.reset();
  run_fetch(FetchRunKind::MatchReport, broken, std::move(*flag));
  EXPECT_FALSE(flag_held());
}

}  // namespace
}  // namespace app
