/*
 * Drives a GameFlowWatcher one round at a time against a scripted client and checks what each
 * phase reading causes: fetch runs, log lines, window events and cleared data. Watchers built by
 * the fixture get a run starter that notes the requested kind and answers with start_allowed, so
 * no real fetch is involved; one test leaves that starter out to reach the real one. A round reads
 * what flow_phase set last, so the phase has to be set before the round. The previous phase and
 * the remembered team live in the watcher, which is why a test that needs a clean start builds a
 * new one.
 */
#include "app/worker/game_flow.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "report_scene.h"

namespace app {
namespace {

using testing::ReportScene;

class RecordingUi final : public UiEventSink {
 public:
  bool post(const UiEvent& event) override {
    std::lock_guard lock(mutex_);
    kinds_.push_back(event.kind);
    return true;
  }
  // Returns a copy made under the lock, so a caller can compare it while other posts go on.
  std::vector<UiEventKind> kinds() const {
    std::lock_guard lock(mutex_);
    return kinds_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<UiEventKind> kinds_;
};

class GameFlow : public ReportScene {
 protected:
  // The run starter captures this, so a watcher must not outlive the fixture.
  GameFlowWatcher watcher(bool auto_open = true) {
    return GameFlowWatcher(env, auto_open, UiProxy(ui), [this](FetchRunKind kind) {
      started.push_back(kind);
      // The kind is recorded before the answer is given, so `started` lists the runs asked for,
      // including those refused.
      return start_allowed;
    });
  }
  // One default record under one name is enough to make the cache non-empty.
  void cache_a_history() { env.fetcher->store_history_entry("someone", {1, sgp::History{sgp::RawMatchRecord{}}}); }
  bool history_cached() const { return !env.fetcher->with_history_cache([](auto& cache) { return cache.empty(); }); }

  std::shared_ptr<RecordingUi> ui = std::make_shared<RecordingUi>();
  std::vector<FetchRunKind> started;
  bool start_allowed = true;
};

TEST_F(GameFlow, PhaseSequences) {
  using K = FetchRunKind;
  const std::string enter_in_progress = "[GameFlow] 进入InProgress，秒拉双方10人战绩";
  struct Case {
    const char* name;
    std::vector<std::string> phases;  // "" : no answer
    std::vector<FetchRunKind> runs;
    std::vector<std::string> logs;
    size_t windows_shown;
  };
  // Runs, log lines and windows are counted apart. GameStart followed by InProgress asks for two
  // runs but logs one line and shows one window, and so does coming back to InProgress from
  // Reconnect.
  const Case cases[] = {
      {"lobby then champion select", {"Lobby", "ChampSelect"}, {K::ChampSelect}, {}, 0},
      {"champion select then a game", {"ChampSelect", "InProgress"}, {K::ChampSelect, K::GameStart},
       {enter_in_progress}, 1},
      {"game start then in progress", {"GameStart", "InProgress"}, {K::GameStart, K::GameStart},
       {"[GameFlow] 进入GameStart，秒拉双方10人战绩"}, 1},
      {"reconnect inside a game does nothing", {"InProgress", "Reconnect", "InProgress"}, {K::GameStart, K::GameStart},
       {enter_in_progress}, 1},
      {"reconnect from the lobby", {"Lobby", "Reconnect"}, {K::GameStart},
       {"[GameFlow] 进入Reconnect，秒拉双方10人战绩"}, 1},
      {"failed readings keep the phase, and the game's report is fetched again when it is read again",
       {"InProgress", "", "InProgress", ""}, {K::GameStart, K::GameStart},
       {enter_in_progress, "[GameFlow] 客户端恢复连接（InProgress），重新拉取双方10人战绩"}, 1},
      {"a failed reading outside a game fetches nothing", {"Lobby", "", "Lobby"}, {}, {}, 0},
      {"the same phase twice acts once", {"Lobby", "Lobby", "Matchmaking", "Lobby"}, {}, {}, 0},
      {"after the game", {"InProgress", "WaitingForStats", "PreEndOfGame", "EndOfGame", "None"}, {K::GameStart},
       {enter_in_progress}, 1},
  };
  for (const Case& c : cases) {
    // Log lines, started runs and UI events would otherwise carry over from the case before. The
    // recorder is replaced before the watcher is built, so that the events land in the one read
    // below.
    std::filesystem::remove(dir.path() / "helper.log");
    started.clear();
    ui = std::make_shared<RecordingUi>();
    GameFlowWatcher w = watcher();
    for (const std::string& phase : c.phases) {
      flow_phase(phase);
      w.round();
    }
    EXPECT_EQ(started, c.runs) << c.name;
    EXPECT_EQ(log_lines(), c.logs) << c.name;
    // Comparing the whole list also proves that no other kind of event was posted.
    EXPECT_EQ(ui->kinds(), std::vector<UiEventKind>(c.windows_shown, UiEventKind::ShowMainWindow)) << c.name;
  }
}

TEST_F(GameFlow, ResetPhasesClearTheReportAndTheHistories) {
  for (const char* phase : {"None", "Lobby", "EndOfGame", "PreEndOfGame", "WaitingForStats"}) {
    GameFlowWatcher w = watcher();
    // Entering a game first makes the phase under test a real change. The panel and the cache are
    // filled after this round, so only the next one can have emptied them.
    flow_phase("InProgress");
    w.round();
    show(5, 5);
    cache_a_history();
    flow_phase(phase);
    w.round();
    EXPECT_EQ(shown(), sgp::MatchPanelSnapshot{}) << phase;
    EXPECT_FALSE(history_cached()) << phase;
    EXPECT_EQ(w.previous_phase(), phase);
  }
  // Other phases leave both alone.
  GameFlowWatcher w = watcher();
  show(5, 5);
  cache_a_history();
  flow_phase("Matchmaking");
  w.round();
  EXPECT_EQ(shown().blue_team.size(), 5u);
  EXPECT_TRUE(history_cached());
}

TEST_F(GameFlow, AutoOpenIsTheValueAtStart) {
  GameFlowWatcher w = watcher(false);
  flow_phase("InProgress");
  w.round();
  // Without auto-open only the window is left out; the run and its log line still come.
  EXPECT_TRUE(ui->kinds().empty());
  EXPECT_EQ(started, (std::vector<FetchRunKind>{FetchRunKind::GameStart}));
  EXPECT_EQ(log_lines().size(), 1u);
}

TEST_F(GameFlow, OwnTeamChangesInChampionSelect) {
  auto my_team = [&](const nlohmann::json& ids) {
    nlohmann::json team = nlohmann::json::array();
    // A null id becomes an object without championId, the way an empty slot is written here.
    for (const auto& id : ids) team.push_back(id.is_null() ? nlohmann::json::object() : nlohmann::json{{"championId", id}});
    replies.set(sgp::endpoints::kChampSelectSession, nlohmann::json{{"myTeam", team}}.dump());
  };
  GameFlowWatcher w = watcher();
  flow_phase("ChampSelect");
  my_team({0, 0});
  w.round();  // entering: the champion-select run, no team check
  EXPECT_EQ(started, (std::vector<FetchRunKind>{FetchRunKind::ChampSelect}));
  EXPECT_TRUE(w.remembered_team().empty());

  w.round();  // first look at the team: it differs from the empty one
  // Two zeros differ from the empty list, so a team change is asked for before any champion is
  // chosen.
  EXPECT_EQ(w.remembered_team(), (std::vector<int32_t>{0, 0}));
  w.round();  // unchanged
  my_team({67, nullptr});  // a lock-in; an empty slot reads as 0
  start_allowed = false;   // another run holds the flag: skipped, still remembered
  w.round();
  EXPECT_EQ(w.remembered_team(), (std::vector<int32_t>{67, 0}));
  // The refused run is not asked for again: {67, 0} was remembered in the round before, so this
  // round sees no change.
  w.round();
  my_team(nlohmann::json::array());
  w.round();  // an empty team is no change
  replies.remove(sgp::endpoints::kChampSelectSession);
  w.round();
  // One run for entering, one for {} to {0, 0} and one for {0, 0} to {67, 0}. The empty team and
  // the missing reply add none and leave the remembered team as it was.
  EXPECT_EQ(started, (std::vector<FetchRunKind>{FetchRunKind::ChampSelect, FetchRunKind::TeamChange,
                                                FetchRunKind::TeamChange}));
  EXPECT_EQ(w.remembered_team(), (std::vector<int32_t>{67, 0}));

  // Leaving and coming back forgets the team.
  flow_phase("Lobby");
  w.round();
  EXPECT_TRUE(w.remembered_team().empty());
}

// The client stopped during a game and started again on another port, as it
// does after a crash: the status follows it, and the report comes back.
TEST_F(GameFlow, AClientBackDuringTheGameIsShownAndAskedForTheReportAgain) {
  fakes::FakeClientApi restarted;
  restarted.server().serve(sgp::endpoints::kGameflowPhase, 200, R"("InProgress")");
  fakes::wait_until_serving(restarted.server());
  base::ManualClock discovery_clock;  // the client API looks for a lost client every 10 s
  lcu::LcuOptions options;
  // The new client reads the same lockfile directory as the first server writes to, so rewriting
  // that file below is enough to point it at the second server.
  options.lockfile_override = client.lockfile_dir().string();
  options.clock = &discovery_clock;
  env.lcu = lcu::LcuClient::create(options).value();
  auto client_status = [&] {
    return env.panel->cells().status->with_lock([](const web_panel::AppStatusDto& s) { return s.lcu_status; });
  };
  {
    // Scoped so that the watcher is gone before env.lcu is dropped at the end.
    GameFlowWatcher w = watcher();
    flow_phase("InProgress");
    w.round();
    EXPECT_EQ(client_status(), "已检测到客户端");

    client.server().stop();
    w.round();
    w.round();
    EXPECT_EQ(client_status(), "未检测到客户端");
    EXPECT_EQ(started, (std::vector<FetchRunKind>{FetchRunKind::GameStart}));

    client.write_lockfile("LeagueClient:4242:" + restarted.port_text() + ":" + restarted.password() + ":https");
    // The manual clock stands still until it is moved. One whole interval makes the next round due
    // to look for the client again.
    discovery_clock.advance(lcu::kDiscoveryInterval);
    w.round();
    EXPECT_EQ(client_status(), "已检测到客户端");
    EXPECT_EQ(started, (std::vector<FetchRunKind>{FetchRunKind::GameStart, FetchRunKind::GameStart}));
    w.round();  // answering on: nothing more
    EXPECT_EQ(started.size(), 2u);
    EXPECT_EQ(w.previous_phase(), "InProgress");
  }
  EXPECT_EQ(log_lines().back(), "[GameFlow] 客户端恢复连接（InProgress），重新拉取双方10人战绩");
  // The client was given a pointer to the local discovery_clock, while env belongs to the fixture
  // and outlives this body. Dropping the client here keeps it from outliving its clock.
  env.lcu.reset();
}

TEST_F(GameFlow, RealRunsTakeTheFlag) {
  GameFlowWatcher w(env, false, UiProxy(ui));  // the real run starter
  game("ChampSelect", 5, 0);
  // Taken before the round, so that the champion-select run finds the flag in use.
  auto held = FetchFlag::take(env.fetcher);
  flow_phase("ChampSelect");
  w.round();  // the flag is held: no run
  held.reset();
  EXPECT_EQ(shown(), sgp::MatchPanelSnapshot{});
  EXPECT_EQ(sessions_read(), 0u);
}

struct EndOfTest {};

class StopAfter final : public base::Sleeper {
 public:
  // Needs at least 1: the count is lowered before it is compared with 0, so a start at 0 would
  // step past the end.
  explicit StopAfter(int rounds) : left_(rounds) {}
  void sleep_for(base::Millis duration) override {
    slept.push_back(duration.count());
    // The duration is stored before the throw, so the last sleep is in the list too. The exception
    // is how the test gets out of the polling loop.
    if (--left_ == 0) throw EndOfTest{};
  }
  std::vector<long long> slept;

 private:
  int left_;
};

TEST_F(GameFlow, LoopPollsEveryFourHundredMilliseconds) {
  GameFlowWatcher w = watcher();
  flow_phase("Lobby");
  StopAfter sleeper(3);
  EXPECT_THROW(run_gameflow_watcher(w, sleeper), EndOfTest);
  EXPECT_EQ(sleeper.slept, (std::vector<long long>{400, 400, 400}));
  // Three requests for three sleeps show that a round comes before its sleep; sleeping first would
  // have thrown after two requests.
  EXPECT_EQ(client.server().request_count(sgp::endpoints::kGameflowPhase), 3u);
}

}  // namespace
}  // namespace app
