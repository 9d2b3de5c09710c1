#include "sgp/grades.h"

#include <gtest/gtest.h>

#include <limits>

namespace sgp {
namespace {

History results(std::initializer_list<int> wins) {
  History h;
  for (int w : wins) {
    RawMatchRecord r;
    r.win = w != 0;
    h.push_back(r);
  }
  return h;
}

TEST(ComputeStreak, Table) {
  struct Case {
    History history;
    float win_rate;
    uint64_t games;
    Verdict expected;
  };
  const Case cases[] = {
      {results({1, 1, 1, 0}), 75.0f, 4, {"3连胜", "win"}},
      {results({0, 0, 0, 0, 1}), 20.0f, 5, {"4连败", "lose"}},
      {results({0, 0, 1}), 70.0f, 12, {"大腿", "hot"}},
      {results({0, 0, 1}), 70.0f, 9, {"", ""}},
      {results({0, 0, 1}), 64.9f, 12, {"", ""}},
      {results({1, 1, 1, 1, 1}), 100.0f, 5, {"5连胜", "win"}},
      // The run is counted over the whole history, not only the selected games.
      {results({1, 1, 1, 1, 1}), 100.0f, 2, {"5连胜", "win"}},
      {results({1, 1}), 100.0f, 2, {"", ""}},
      {results({1, 1, 1}), 100.0f, 0, {"生涯隐藏", "hidden"}},
      {History{}, 0.0f, 0, {"生涯隐藏", "hidden"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compute_streak(c.history, c.win_rate, c.games), c.expected) << c.expected.text << " " << c.games;
  }
}

TEST(ComputeHorseTier, WorkedScores) {
  struct Case {
    float win_rate, kda;
    uint64_t games;
    const char* streak;
    Verdict expected;
  };
  const Case cases[] = {
      {60.0f, 3.0f, 10, "win", {"上等马", "a"}},    // 77.2
      {50.0f, 2.8f, 5, "", {"中等马", "b"}},        // 60
      {70.0f, 4.0f, 20, "", {"绝世好马", "s"}},     // 91.2
      {40.0f, 2.0f, 5, "lose", {"下等马", "c"}},    // 39.2
      {70.0f, 4.0f, 20, "hot", {"绝世好马", "s"}},  // no bonus for other types
      {45.0f, 2.8f, 5, "lose", {"下等马", "c"}},    // 50 - 4
      {62.5f, 2.8f, 5, "", {"上等马", "a"}},        // exactly 75
      {std::numeric_limits<float>::quiet_NaN(), 3.0f, 10, "", {"下等马", "c"}},
      {90.0f, 9.0f, 4, "win", {"", ""}},
      {90.0f, 9.0f, 0, "win", {"", ""}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compute_horse_tier(c.win_rate, c.kda, c.games, c.streak), c.expected) << c.win_rate << " " << c.kda;
  }
}

PlayerReport row(uint64_t games, float win_rate, float kda, uint32_t mmr, const char* party) {
  PlayerReport r;
  r.games = games;
  r.win_rate = win_rate;
  r.kda = kda;
  r.est_mmr = mmr;
  r.party_label = party;
  return r;
}

TEST(SummarizeTeam, WorkedTeam) {
  const TeamSummary s = summarize_team({row(10, 60, 3.0f, 1800, "小队A"), row(0, 0, 0, 0, "小队A"),
                                        row(5, 40, 2.5f, 1500, "")});
  EXPECT_EQ(s.win_rate, 50.0f);
  EXPECT_EQ(s.kda, 2.75f);
  EXPECT_EQ(s.mmr, 1650u);
  EXPECT_EQ(s.tier, "黄金 IV");
  EXPECT_EQ(s.party_summary, "2黑");
}

TEST(SummarizeTeam, PartiesAreCountedAndSortedByText) {
  EXPECT_EQ(summarize_team({row(1, 50, 1, 0, "小队B"), row(1, 50, 1, 0, "小队A"), row(1, 50, 1, 0, "小队B"),
                            row(1, 50, 1, 0, "小队A"), row(1, 50, 1, 0, "小队B")})
                .party_summary,
            "2黑 + 3黑");
}

TEST(SummarizeTeam, RoundsHalvesAwayFromZero) {
  // Means 33.25 -> 33.3, 2.125 -> 2.13 and 1500.5 -> 1501, all exact in f32.
  const TeamSummary s = summarize_team({row(3, 33.0f, 2.0f, 1500, ""), row(3, 33.5f, 2.25f, 1501, "")});
  EXPECT_EQ(s.win_rate, 33.3f);
  EXPECT_EQ(s.kda, 2.13f);
  EXPECT_EQ(s.mmr, 1501u);
}

TEST(SummarizeTeam, EmptyOrUnplayedTeamIsAllZero) {
  for (const auto& rows : {std::vector<PlayerReport>{}, std::vector<PlayerReport>{row(0, 0, 0, 0, ""), row(0, 0, 0, 0, "")}}) {
    EXPECT_EQ(summarize_team(rows), TeamSummary{});
  }
}

}  // namespace
}  // namespace sgp
