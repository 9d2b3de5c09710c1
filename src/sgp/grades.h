#pragma once
// Verdicts on a player's recent record (streak, grade) and a team's summary.

#include <cstdint>
#include <string>
#include <vector>

#include "sgp/records.h"

namespace sgp {

// A short text and its type, as the rows carry them (streak_text/streak_type,
// horse_tier/horse_type).
struct Verdict {
  std::string text;
  std::string type;
  bool operator==(const Verdict&) const = default;
};

// Streak, carry mark or hidden career. `games` is never more than history.size().
Verdict compute_streak(const History& history, float win_rate, uint64_t games);

// Four-level player grade; empty with 4 games or fewer.
Verdict compute_horse_tier(float win_rate, float kda, uint64_t games, const std::string& streak_type);

TeamSummary summarize_team(const std::vector<PlayerReport>& rows);

}  // namespace sgp
