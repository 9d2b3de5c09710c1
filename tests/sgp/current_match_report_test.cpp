#include "sgp/current_match_report.h"

#include <gtest/gtest.h>

#include <cmath>

namespace sgp {
namespace {

RankSnapshot rated(float value, float weight = 1.0f) { return RankSnapshot{"", "", MmrSample{value, weight}}; }

TEST(RatingPrior, StoredProfileOrTheDefault) {
  const MmrProfiles profiles{{"me", {2, 2400.0f, 1, 7}}, {"veteran", {2, 2100.0f, 2, 7}}, {"old", {1, 3000.0f, 9, 7}}};
  EXPECT_EQ(rating_prior(profiles, "me"), (RatingPrior{2400.0f, 2.0f}));
  EXPECT_EQ(rating_prior(profiles, "veteran"), (RatingPrior{2100.0f, 3.0f}));
  EXPECT_EQ(rating_prior(profiles, "old"), (RatingPrior{1800.0f, 2.0f}));  // another version is not used
  EXPECT_EQ(rating_prior(profiles, "nobody"), (RatingPrior{1800.0f, 2.0f}));
  EXPECT_EQ(rating_prior(profiles, ""), (RatingPrior{1800.0f, 2.0f}));
}

TEST(MatchRating, BlendsThePriorWithTheWeightedMedian) {
  EXPECT_EQ(match_rating({}, {}), 1800.0f);
  EXPECT_EQ(match_rating({}, {{2500.0f, 0.0f}}), 1800.0f);  // no weight: no median
  // Median 2000 with a total weight of 4.
  const std::vector<MmrSample> samples{{2000.0f, 1.0f}, {2000.0f, 1.0f}, {2000.0f, 1.0f}, {2000.0f, 1.0f}};
  EXPECT_EQ(match_rating({2400.0f, 2.0f}, samples), (2400.0f * 2.0f + 2000.0f * 4.0f) / 6.0f);
  EXPECT_NEAR(match_rating({2400.0f, 2.0f}, samples), 2133.3f, 0.05f);
  EXPECT_NEAR(match_rating({2400.0f, 3.0f}, samples), 2171.4f, 0.05f);
}

TEST(RatingSamples, RankDerivedRatingsInRosterOrder) {
  const std::vector<RawParticipant> roster{{"a", "", "", "blue", 1}, {"b", "", "", "blue", 2},
                                           {"c", "", "", "red", 3}, {"unknown-red-1", "", "", "red", 4}};
  const RankMap ranks{{"c", rated(2000.0f, 0.5f)}, {"a", rated(1500.0f)}, {"b", RankSnapshot{"黄金 I 3", "", {}}}};
  EXPECT_EQ(rating_samples(roster, ranks), (std::vector<MmrSample>{{1500.0f, 1.0f}, {2000.0f, 0.5f}}));
}

TEST(EstimateRating, WorkedValues) {
  struct Case {
    const char* name;
    uint64_t games, wins;
    float kda;
    RankSnapshot rank;
    float match;
    float est, wr, kd;
  };
  const float wr_all_wins = 360.0f;   // 920 x log10(3) = 438.9, clamped
  const float wr_no_wins = -280.0f;   // -438.9, clamped
  const Case cases[] = {
      {"3 games, ranked", 3, 2, 4.0f, rated(2500.0f), 2000.0f, 0.6f * 2500.0f + 0.4f * 2000.0f, 0, 0},
      {"3 games, unranked", 3, 2, 4.0f, {}, 2000.0f, 2000.0f, 0, 0},
      {"low match, unranked", 0, 0, 0.0f, {}, 500.0f, 600.0f, 0, 0},
      {"high match, ranked", 4, 4, 9.0f, rated(3950.0f), 3950.0f, 3900.0f, 0, 0},
      {"10 wins, no deaths", 10, 10, 12.0f, {}, 2000.0f, 2000.0f + wr_all_wins + 75.0f, wr_all_wins, 75.0f},
      {"10 losses", 10, 0, 2.8f, {}, 2000.0f, 2000.0f + wr_no_wins, wr_no_wins, 0.0f},
      {"KDA 0", 10, 5, 0.0f, {}, 2000.0f, (2000.0f + 0.0f) + 18.0f * (0.0f - 2.8f), 0.0f, 18.0f * (0.0f - 2.8f)},
      {"floor", 10, 0, 0.0f, {}, 700.0f, 600.0f, wr_no_wins, 18.0f * (0.0f - 2.8f)},
  };
  for (const Case& c : cases) {
    const RatingEstimate e = estimate_rating(c.games, c.wins, c.kda, c.rank, c.match);
    EXPECT_EQ(e.est, c.est) << c.name;
    EXPECT_EQ(e.wr, c.wr) << c.name;
    EXPECT_EQ(e.kd, c.kd) << c.name;
  }
  EXPECT_NEAR(18.0f * (0.0f - 2.8f), -50.4f, 1e-4f);
  // 5 games, 3 wins: p = 8/15.
  const RatingEstimate five = estimate_rating(5, 3, 3.0f, {}, 2000.0f);
  const float p = 8.0f / 15.0f;
  EXPECT_EQ(five.wr, 920.0f * std::log10(p / (1.0f - p)));
  EXPECT_EQ(five.kd, 18.0f * (3.0f - 2.8f));
  EXPECT_EQ(five.est, (2000.0f + five.wr) + five.kd);
}

TEST(UpdateSelfProfile, Lifecycle) {
  MmrProfiles profiles;
  bool changed = false;
  // First sight in champion select: created with the estimate and game id 0.
  EXPECT_EQ(update_self_profile(profiles, "me", 2200.0f, false, 0, changed), 2200.0f);
  EXPECT_TRUE(changed);
  EXPECT_EQ(profiles.at("me"), (MmrProfileEntry{2, 2200.0f, 1, 0}));
  // Again in champion select: the stored rating is shown, nothing changes.
  EXPECT_EQ(update_self_profile(profiles, "me", 2600.0f, false, 0, changed), 2200.0f);
  EXPECT_FALSE(changed);
  // In game with a new id: half way to the new estimate.
  EXPECT_EQ(update_self_profile(profiles, "me", 2600.0f, true, 51, changed), 2400.0f);
  EXPECT_TRUE(changed);
  EXPECT_EQ(profiles.at("me"), (MmrProfileEntry{2, 2400.0f, 2, 51}));
  // The same game again: unchanged.
  EXPECT_EQ(update_self_profile(profiles, "me", 3000.0f, true, 51, changed), 2400.0f);
  EXPECT_FALSE(changed);
  // Seven games seen: alpha 1/8 = 0.125.
  profiles["me"] = {2, 2000.0f, 7, 51};
  EXPECT_EQ(update_self_profile(profiles, "me", 2800.0f, true, 52, changed), 2800.0f * 0.125f + 0.875f * 2000.0f);
  EXPECT_EQ(profiles.at("me").games_seen, 8u);
  // A stale version or zero games is started afresh, whatever the phase.
  profiles["me"] = {1, 3000.0f, 5, 9};
  EXPECT_EQ(update_self_profile(profiles, "me", 2100.0f, true, 9, changed), 2100.0f);
  EXPECT_EQ(profiles.at("me"), (MmrProfileEntry{2, 2100.0f, 1, 9}));
  profiles["me"] = {2, 3000.0f, 0, 9};
  EXPECT_EQ(update_self_profile(profiles, "me", 2100.0f, false, 10, changed), 2100.0f);
  EXPECT_EQ(profiles.at("me"), (MmrProfileEntry{2, 2100.0f, 1, 10}));
  // The count saturates instead of wrapping to 0.
  profiles["me"] = {2, 2000.0f, 0xFFFFFFFFu, 1};
  update_self_profile(profiles, "me", 2000.0f, true, 2, changed);
  EXPECT_EQ(profiles.at("me").games_seen, 0xFFFFFFFFu);
}

TEST(RatingConfidence, GrowsWithSamplesUpToNinety) {
  const std::pair<uint64_t, uint32_t> cases[] = {{0, 45}, {1, 53}, {5, 85}, {6, 90}, {40, 90}};
  for (auto [samples, confidence] : cases) EXPECT_EQ(rating_confidence(samples), confidence) << samples;
}

}  // namespace
}  // namespace sgp
