#pragma once
// The rating scale (400 lowest iron .. 3950 highest challenger) and its ties
// to the ranked ladder. All pure; the cached look-up lives on the fetcher.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sgp/records.h"

namespace sgp {

// Rating of a ladder position, or nothing for a tier not on the ladder.
std::optional<float> tier_to_mmr(std::string_view tier, std::string_view division, int64_t league_points);

// Chinese rank text ("黄金 II 50"); negative points leave the points out.
std::string format_rank_cn(std::string_view tier, std::string_view division, int64_t league_points);

// Chinese tier label of a rating ("黄金 II", "大师", "黑铁").
std::string mmr_to_tier_label(float rating);

// Median by weight of the samples with a weight above 0; nothing when none has one.
std::optional<float> weighted_median(const std::vector<MmrSample>& samples);

// The ranked standing in a "/lol-ranked/v1/ranked-stats/{puuid}" answer.
RankSnapshot rank_snapshot_from_ranked_stats(const nlohmann::json& answer);

}  // namespace sgp
