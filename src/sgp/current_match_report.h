#pragma once
// Last step of the current-match fetch: the match rating, parties, one row per
// player with an estimated hidden rating, the local player's stored rating
// profile, the team summaries and the finished report. All ratings are f32.

#include <cstdint>
#include <string>
#include <vector>

#include "sgp/current_match_players.h"
#include "sgp/current_match_roster.h"
#include "sgp/mmr_profile.h"
#include "sgp/records.h"

namespace lcu {
class LcuClient;
}
namespace matcher {
class AugmentDatabase;
}

namespace sgp {

class SgpFetcher;

// The stored self-rating the match rating leans on, and how much.
struct RatingPrior {
  float mmr = 1800.0f;
  float weight = 2.0f;
  bool operator==(const RatingPrior&) const = default;
};
RatingPrior rating_prior(const MmrProfiles& profiles, const std::string& own_puuid);

// Rank-derived ratings of the roster's players, in roster order.
std::vector<MmrSample> rating_samples(const std::vector<RawParticipant>& roster, const RankMap& ranks);

// The prior blended with the samples' weighted median by weight.
float match_rating(const RatingPrior& prior, const std::vector<MmrSample>& samples);

// One player's estimate and the two performance terms it added (0 with four
// games or fewer).
struct RatingEstimate {
  float est = 0.0f;
  float wr = 0.0f;
  float kd = 0.0f;
};
RatingEstimate estimate_rating(uint64_t games, uint64_t wins, float raw_kda, const RankSnapshot& rank,
                               float match_rating);

// Folds the local player's estimate into the stored profile; returns the
// estimate to show. `changed` tells whether the map must be saved.
float update_self_profile(MmrProfiles& profiles, const std::string& own_puuid, float est, bool in_game,
                          int64_t game_id, bool& changed);

// 45 + 8 per sample, 90 from six samples on.
uint32_t rating_confidence(uint64_t samples);

// The finished report; asks the client for the lobby and for missing names,
// updates and saves the stored profile.
MatchPanelSnapshot assemble_report(SgpFetcher& fetcher, const lcu::LcuClient& lcu,
                                   const matcher::AugmentDatabase& db, const std::vector<RawParticipant>& roster,
                                   const PlayerData& data, const MatchContext& context);

}  // namespace sgp
