#include "sgp/current_match_players.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "matcher/database.h"
#include "recording_sleeper.h"

namespace sgp {
namespace {

// Records every wait instead of waiting.
using testing::RecordingSleeper;

std::vector<std::string> names(size_t count) {
  std::vector<std::string> out;
  for (size_t i = 0; i < count; ++i) out.push_back("p" + std::to_string(i));
  return out;
}

TEST(RunPlayerBatches, SleepsOfStaggerAndPauses) {
  struct Case {
    size_t players;
    std::vector<long long> sleeps;  // as a multiset
  };
  const Case cases[] = {
      {1, {160}},
      {3, {70, 140, 160}},
      {7, {70, 70, 140, 140, 160, 160, 160}},
      {10, {70, 70, 70, 140, 140, 140, 160, 160, 160, 160}},
  };
  for (const Case& c : cases) {
    RecordingSleeper sleeper;
    std::vector<std::string> seen;
    run_player_batches(
        names(c.players), [](const std::string& puuid) { return PlayerFetch{puuid, History{}, {}}; },
        [&](PlayerFetch r) { seen.push_back(r.puuid); }, sleeper);
    EXPECT_EQ(sleeper.sorted(), c.sleeps) << c.players;
    EXPECT_EQ(seen, names(c.players)) << "results in start order";
  }
}

TEST(RunPlayerBatches, AtMostThreeAtOnceOnThreadsOfTheirOwn) {
  RecordingSleeper sleeper;
  std::mutex mutex;
  int running = 0, most = 0;
  std::vector<std::thread::id> ids;
  run_player_batches(
      names(8),
      [&](const std::string& puuid) {
        {
          std::lock_guard lock(mutex);
          most = std::max(most, ++running);
          ids.push_back(std::this_thread::get_id());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard lock(mutex);
        --running;
        return PlayerFetch{puuid, std::nullopt, {}};
      },
      [](PlayerFetch) {}, sleeper);
  EXPECT_LE(most, 3);
  EXPECT_GE(most, 2);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), std::this_thread::get_id()), 0);
}

TEST(RunPlayerBatches, AThrowingPlayerContributesNothing) {
  RecordingSleeper sleeper;
  std::vector<std::string> seen;
  run_player_batches(
      names(5),
      [](const std::string& puuid) -> PlayerFetch {
        if (puuid == "p1") throw std::runtime_error("broken reply");
        if (puuid == "p3") throw 7;
        return PlayerFetch{puuid, History{}, {}};
      },
      [&](PlayerFetch r) { seen.push_back(r.puuid); }, sleeper);
  EXPECT_EQ(seen, (std::vector<std::string>{"p0", "p2", "p4"}));
  EXPECT_EQ(sleeper.sorted(), (std::vector<long long>{70, 70, 140, 160, 160}));
}

TEST(PreliminaryReport, NamesChampionsAndLoadingRows) {
  matcher::AugmentDatabase db;
  db.champions["暗夜猎手"].id = 67;
  db.champions["暗夜猎手"].alias_en = "Vayne";
  MatchContext context;
  context.phase = "InProgress";
  context.queue_name = "海克斯大乱斗";
  context.own_puuid = "me";
  context.creds = SgpCredentials{"https://hn10.x:21019", "t", "HN10"};
  const std::vector<RawParticipant> roster{{"me", "Me", "#1", "blue", 67},
                                           {"unknown-red-0", "", "", "red", 9999},
                                           {"b", "", "", "blue", 67}};
  const MatchPanelSnapshot r = preliminary_report(roster, context, db, 1234);
  EXPECT_EQ(r.phase, "InProgress");
  EXPECT_EQ(r.queue_name, "海克斯大乱斗");
  EXPECT_EQ(r.updated_at, 1234u);
  EXPECT_TRUE(r.sgp_active);
  ASSERT_EQ(r.blue_team.size(), 2u);
  ASSERT_EQ(r.red_team.size(), 1u);
  EXPECT_EQ(r.blue_team[0].name, "Me");
  EXPECT_EQ(r.blue_team[0].tag, "#1");
  EXPECT_TRUE(r.blue_team[0].is_self);
  EXPECT_EQ(r.blue_team[1].name, "Vayne");
  EXPECT_FALSE(r.blue_team[1].is_self);
  EXPECT_EQ(r.red_team[0].puuid, "unknown-red-0");
  EXPECT_EQ(r.red_team[0].name, "#9999");
  EXPECT_EQ(r.red_team[0].champion_name, "#9999");
  for (const auto* team : {&r.blue_team, &r.red_team}) {
    for (const PlayerReport& row : *team) {
      EXPECT_EQ(row.streak_text, "加载中");
      EXPECT_EQ(row.games, 0u);
      EXPECT_EQ(row.est_mmr, 0u);
      EXPECT_TRUE(row.recent.empty());
    }
  }
  EXPECT_EQ(r.match_mmr, 0u);
  EXPECT_EQ(r.self_mmr_confidence, 0u);
}

}  // namespace
}  // namespace sgp
