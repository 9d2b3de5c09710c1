/*
 * Checks the conversions between ranks, ratings and labels, and the reading of a ranked-stats
 * answer that builds on them. A tier, division and points become a rating; a rating becomes a tier
 * label again; a weighted median joins several ratings into one. The snapshot tests feed in whole
 * JSON answers and expect the rank texts together with one weighted sample. Floats are compared
 * exactly, so a change in the arithmetic shows even when it is small.
 */
#include "sgp/rank.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

namespace sgp {
namespace {

TEST(TierToMmr, WorkedValues) {
  struct Case {
    const char* tier;
    const char* division;
    int64_t points;
    std::optional<float> expected;
  };
  // GOLD II 50 is 1600 + 2 x 75 + 0.65 x 50 = 1782.5. Negative points count as 0, and an empty or
  // unknown division counts like III: SILVER "" gives 1200 + 75. DIAMOND I 250 is 2550 + 225 + 65.
  // From MASTER up the division plays no part: MASTER with 100 points is 2950 + 50.
  const Case cases[] = {
      {"GOLD", "II", 50, 1782.5f},
      {"gold", "ii", 50, 1782.5f},
      {"PLATINUM", "I", 100, 2206.25f},
      {"EMERALD", "IV", 0, 2250.0f},
      {"EMERALD", "II", 40, 2403.5f},  // 0.85 x 150 + 2250 + 26
      {"IRON", "IV", -20, 400.0f},
      {"SILVER", "III", 0, 1275.0f},
      {"SILVER", "", 0, 1275.0f},
      {"BRONZE", "V", 0, 875.0f},
      {"DIAMOND", "I", 250, 2840.0f},  // points capped at 100 below the apex
      {"MASTER", "I", 1200, 3400.0f},  // 450 cap
      {"MASTER", "", 100, 3000.0f},
      {"GRANDMASTER", "I", 2000, 3650.0f},
      {"CHALLENGER", "I", 1000, 3900.0f},
      {"CHALLENGER", "I", std::numeric_limits<int64_t>::max(), 3950.0f},
      {"UNRANKED", "I", 0, std::nullopt},
      {"", "", 0, std::nullopt},
      {"NONE", "I", 50, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tier_to_mmr(c.tier, c.division, c.points), c.expected) << c.tier << " " << c.division << " " << c.points;
  }
}

TEST(FormatRankCn, WorkedValues) {
  struct Case {
    const char* tier;
    const char* division;
    int64_t points;
    const char* expected;
  };
  // Points of -1 leave the number out, while 0 is still printed. From MASTER up the division is
  // left out, and an unknown tier gives an empty text.
  const Case cases[] = {
      {"GOLD", "II", 50, "黄金 II 50"},
      {"GOLD", "II", -1, "黄金 II"},
      {"gold", "ii", 0, "黄金 ii 0"},  // the division stays as given
      {"MASTER", "I", 120, "大师 120"},
      {"GRANDMASTER", "", -1, "宗师"},
      {"CHALLENGER", "I", 0, "王者 0"},
      {"EMERALD", "IV", 99, "翡翠 IV 99"},
      {"NONE", "I", 10, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(format_rank_cn(c.tier, c.division, c.points), c.expected) << c.tier;
}

TEST(MmrToTierLabel, BandEdges) {
  struct Case {
    float rating;
    const char* expected;
  };
  // The lower edge belongs to the higher band: 1950.0 is 铂金 IV and 1949.9 is still 黄金 I. Gold's
  // divisions are 88 wide, so they start at 1600, 1688, 1776 and 1864. The lowest tier and the
  // three highest have no division. NaN falls to the lowest label and infinity to the highest.
  const Case cases[] = {
      {1782.5f, "黄金 II"},   {1949.9f, "黄金 I"},   {1950.0f, "铂金 IV"},
      {799.9f, "黑铁"},       {800.0f, "青铜 IV"},   {2949.0f, "钻石 I"},
      {3499.99f, "宗师"},     {3500.0f, "王者"},     {2950.0f, "大师"},
      {1600.0f, "黄金 IV"},   {1688.0f, "黄金 III"}, {1687.9f, "黄金 IV"},
      {2400.0f, "翡翠 II"},   {-5.0f, "黑铁"},       {std::numeric_limits<float>::quiet_NaN(), "黑铁"},
      {std::numeric_limits<float>::infinity(), "王者"},
      {2250.0f, "翡翠 IV"},   {2549.999f, "翡翠 I"}, {2550.0f, "钻石 IV"},
      {1199.99f, "青铜 I"},   {1200.0f, "白银 IV"},  {1776.0f, "黄金 II"},
      {1864.0f, "黄金 I"},    {3249.99f, "大师"},    {3250.0f, "宗师"},
  };
  for (const Case& c : cases) EXPECT_EQ(mmr_to_tier_label(c.rating), c.expected) << c.rating;
}

TEST(WeightedMedian, WorkedValues) {
  // The total weight is 4, so the median is the first value at which the running sum reaches 2:
  // 1500 brings it to 1, 1800 to 2.
  EXPECT_EQ(weighted_median({{1500, 1}, {1800, 1}, {2100, 2}}), 1800.0f);
  // The same samples in another order, since the values have to be sorted before the weights are
  // summed.
  EXPECT_EQ(weighted_median({{2100, 2}, {1500, 1}, {1800, 1}}), 1800.0f);
  EXPECT_EQ(weighted_median({{1500, 1}, {2100, 0}}), 1500.0f);
  EXPECT_EQ(weighted_median({}), std::nullopt);
  // Samples with a zero or negative weight are dropped, and when none is left the result is the
  // same as for an empty list.
  EXPECT_EQ(weighted_median({{1500, 0}, {1800, -1}}), std::nullopt);
  // A NaN weight must be dropped before summing, or it would turn the total into NaN.
  EXPECT_EQ(weighted_median({{1500, std::numeric_limits<float>::quiet_NaN()}, {1900, 1}}), 1900.0f);
  // When the sum lands exactly on half, the lower value is taken; the two are not averaged.
  EXPECT_EQ(weighted_median({{2000, 0.5f}, {1000, 0.5f}}), 1000.0f);
}

TEST(RankSnapshotFromRankedStats, SoloAndFlexWithWeightsByGames) {
  struct Case {
    int64_t wins, losses;
    float solo_weight, flex_weight;
  };
  // 14 games give half weight and 15 the full one. Flex has 0.7 of the solo weight: 0.35 and 0.7.
  for (const Case& c : {Case{7, 7, 0.5f, 0.35f}, Case{8, 7, 1.0f, 0.7f}}) {
    auto answer = nlohmann::json::parse(R"({"queues":[
      {"queueType":"RANKED_FLEX_SR","tier":"SILVER","division":"I","leaguePoints":10},
      {"queueType":"RANKED_SOLO_5x5","tier":"GOLD","division":"II","leaguePoints":50}]})");
    for (auto& q : answer["queues"]) {
      q["wins"] = c.wins;
      q["losses"] = c.losses;
    }
    // Flex comes first in the answer, so this also shows that the solo queue supplies the sample
    // whatever the order.
    RankSnapshot solo = rank_snapshot_from_ranked_stats(answer);
    EXPECT_EQ(solo.solo_rank, "黄金 II 50");
    EXPECT_EQ(solo.flex_rank, "白银 I 10");
    EXPECT_EQ(solo.mmr_sample, (MmrSample{1782.5f, c.solo_weight}));

    // Index 1 is the solo queue. With it gone the flex rank supplies the sample: 1200 + 225 + 0.65
    // x 10 = 1431.5.
    answer["queues"].erase(1);
    RankSnapshot flex = rank_snapshot_from_ranked_stats(answer);
    EXPECT_EQ(flex.solo_rank, "");
    EXPECT_EQ(flex.mmr_sample, (MmrSample{1431.5f, c.flex_weight}));
  }
}

TEST(RankSnapshotFromRankedStats, PreviousSeasonRanks) {
  const auto solo_previous = nlohmann::json::parse(R"({"queues":[
    {"queueType":"RANKED_SOLO_5x5","tier":"","division":"NA","previousSeasonEndTier":"GOLD","previousSeasonEndDivision":"II"}]})");
  RankSnapshot r = rank_snapshot_from_ranked_stats(solo_previous);
  EXPECT_EQ(r.solo_rank, "上季黄金 II");
  // A previous rank comes without points and is rated as if it had 50, which gives GOLD II the
  // same 1782.5 as above. Its weight is a fixed 0.65, with no win counts in the answer.
  EXPECT_EQ(r.mmr_sample, (MmrSample{1782.5f, 0.65f}));

  // The solo queue's previous rank wins whatever the order; flex keeps no text.
  for (const char* text : {
           R"({"queues":[{"queueType":"RANKED_FLEX_SR","previousSeasonEndTier":"DIAMOND","previousSeasonEndDivision":"IV"},
                         {"queueType":"RANKED_SOLO_5x5","previousSeasonEndTier":"SILVER","previousSeasonEndDivision":"IV"}]})",
           R"({"queues":[{"queueType":"RANKED_SOLO_5x5","previousSeasonEndTier":"SILVER","previousSeasonEndDivision":"IV"},
                         {"queueType":"RANKED_FLEX_SR","previousSeasonEndTier":"DIAMOND","previousSeasonEndDivision":"IV"}]})"}) {
    RankSnapshot both = rank_snapshot_from_ranked_stats(nlohmann::json::parse(text));
    EXPECT_EQ(both.solo_rank, "上季白银 IV");
    EXPECT_EQ(both.flex_rank, "");
    // SILVER IV with the assumed 50 points: 1200 + 32.5.
    EXPECT_EQ(both.mmr_sample, (MmrSample{1232.5f, 0.65f})) << text;
  }

  // A flex queue's previous rank alone gives a sample of weight 0.5 and no text.
  const auto flex_previous = nlohmann::json::parse(R"({"queues":[
    {"queueType":"RANKED_FLEX_SR","tier":"","previousSeasonEndTier":"DIAMOND","previousSeasonEndDivision":"IV"}]})");
  const RankSnapshot flex_only = rank_snapshot_from_ranked_stats(flex_previous);
  EXPECT_EQ(flex_only.solo_rank, "");
  EXPECT_EQ(flex_only.flex_rank, "");
  EXPECT_EQ(flex_only.mmr_sample, (MmrSample{2582.5f, 0.5f}));

  // A current flex rank beats a previous solo rank.
  const auto mixed = nlohmann::json::parse(R"({"queues":[
    {"queueType":"RANKED_SOLO_5x5","previousSeasonEndTier":"GOLD","previousSeasonEndDivision":"II"},
    {"queueType":"RANKED_FLEX_SR","tier":"IRON","division":"IV","leaguePoints":0,"wins":1}]})");
  // One ranked game is under 15, so the flex sample has the low weight of 0.35, and it still goes
  // before the previous solo rank at 0.65.
  EXPECT_EQ(rank_snapshot_from_ranked_stats(mixed).mmr_sample, (MmrSample{400.0f, 0.35f}));
}

TEST(RankSnapshotFromRankedStats, UnusableAnswersGiveTheEmptySnapshot) {
  // Covers a missing, empty or mistyped queue list, a top level that is no object, a queue that is
  // not counted, and a list that mixes an unknown tier with a number and a null. None of them may
  // throw.
  for (const char* text : {R"({})", R"({"queues":{}})", R"({"queues":[]})", R"([])", R"("x")",
                           R"({"queues":[{"queueType":"RANKED_TFT","tier":"GOLD","division":"I"}]})",
                           R"({"queues":[{"queueType":"RANKED_SOLO_5x5","tier":"NONE"}, 3, null]})"}) {
    EXPECT_EQ(rank_snapshot_from_ranked_stats(nlohmann::json::parse(text)), RankSnapshot{}) << text;
  }
}

TEST(RankSnapshotFromRankedStats, HugeWinCountsDoNotWrap) {
  const auto answer = nlohmann::json::parse(R"({"queues":[
    {"queueType":"RANKED_SOLO_5x5","tier":"GOLD","division":"II","leaguePoints":50,
     "wins":9223372036854775807,"losses":9223372036854775807}]})");
  // Adding the two counts as signed 64-bit numbers would overflow. The full weight shows that the
  // sum still counts as 15 games or more.
  EXPECT_EQ(rank_snapshot_from_ranked_stats(answer).mmr_sample, (MmrSample{1782.5f, 1.0f}));
}

}  // namespace
}  // namespace sgp
