#pragma once
// The steps of the player search that need no client: the query's form, the
// games the figures count, the co-players whose ranks calibrate the estimate,
// the calibration note and the estimate itself. The search that runs them is
// SgpFetcher::lookup_player_by_riot_id.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sgp/records.h"

namespace sgp {

inline constexpr const char* kSelfQuery = "__SELF__";
inline constexpr size_t kCoPlayerLimit = 24;
inline constexpr float kSoloWeight = 1.0f;
inline constexpr float kPremadeWeight = 0.45f;

// Trimmed, with every full-width "＃" turned into "#".
std::string normalize_search_query(std::string_view typed);

// The 2400 games when there are at least five, else the 450 and 2400 games
// when there are at least five, else the whole history; history order.
std::vector<const RawMatchRecord*> select_search_games(const History& history);

struct CoPlayer {
  std::string puuid;
  float weight = 0.0f;
  bool operator==(const CoPlayer&) const = default;
};

struct CoPlayerPick {
  std::vector<CoPlayer> co_players;  // at most 24, never the searched player
  size_t solo_games = 0;             // among the first 12 selected games
};

// Co-players from the selected games' participant lists: the first 12 games
// split into solo and premade games (a teammate seen in two of the first 20
// makes a premade game), then the first 6 of each, solo first.
CoPlayerPick pick_co_players(const std::vector<const RawMatchRecord*>& selected, const std::string& puuid);

// Co-players from the participant lists of a few fetched games (the searched
// player already left out): games sharing a player with another list count
// as premade and come second with the lower weight.
std::vector<CoPlayer> co_players_from_games(const std::vector<std::vector<std::string>>& games,
                                            const std::string& puuid);

// The note on how the estimate was calibrated.
std::string calibration_note(uint64_t games, size_t samples, size_t solo_games);

// What the estimate is made of.
struct EstimateInputs {
  uint64_t games = 0;
  uint64_t wins = 0;
  float kda = 0.0f;                  // unrounded
  std::vector<MmrSample> samples;    // own rank first, then co-players
  std::optional<float> own_rating;   // the player's rank-derived rating
};

// The unrounded estimate (0 when there is none).
float estimate_search_rating(const EstimateInputs& in);

}  // namespace sgp
