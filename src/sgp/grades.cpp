/*
 * Turns a player's figures into short verdicts, and a team's finished rows into one summary. The
 * type that compute_streak returns is an input of compute_horse_tier, so the streak has to be
 * worked out first. Nothing here keeps state between calls.
 */
#include "sgp/grades.h"

#include <algorithm>
#include <map>

#include "base/numeric.h"
#include "sgp/rank.h"

namespace sgp {

Verdict compute_streak(const History& history, float win_rate, uint64_t games) {
  if (games == 0) return {"生涯隐藏", "hidden"};
  if (!history.empty()) {
    const bool newest = history.front().win;
    // Needs the history newest first: the run ends at the first record whose result differs from
    // the front one. W W W L gives 3 and "3连胜"; W W L gives 2, which is too short to count.
    const auto run = static_cast<size_t>(
        std::find_if(history.begin(), history.end(), [&](const RawMatchRecord& r) { return r.win != newest; }) -
        history.begin());
    if (run > 2) {
      return newest ? Verdict{std::to_string(run) + "连胜", "win"} : Verdict{std::to_string(run) + "连败", "lose"};
    }
  }
  if (win_rate >= 65.0f && games >= 10) return {"大腿", "hot"};
  return {};
}

Verdict compute_horse_tier(float win_rate, float kda, uint64_t games, const std::string& streak_type) {
  if (games <= 4) return {};
  const float bonus = streak_type == "win" ? 4.0f : streak_type == "lose" ? -4.0f : 0.0f;
  // A 55 % win rate with a KDA of 3.8 scores 66 + 6 = 72, an "a". A losing streak takes off 4, and
  // 68 is a "b".
  const float score = (((win_rate - 50.0f) * 1.2f + 60.0f) + (kda - 2.8f) * 6.0f) + bonus;
  if (score >= 82.0f) return {"绝世好马", "s"};
  if (score >= 70.0f) return {"上等马", "a"};
  if (score >= 55.0f) return {"中等马", "b"};
  return {"下等马", "c"};
}

TeamSummary summarize_team(const std::vector<PlayerReport>& rows) {
  TeamSummary summary;
  float win_rate_sum = 0.0f, kda_sum = 0.0f;
  size_t played = 0;
  float mmr_sum = 0.0f;
  size_t rated = 0;
  std::map<std::string, size_t> party_sizes;
  for (const PlayerReport& row : rows) {
    if (row.games > 0) {
      win_rate_sum += row.win_rate;
      kda_sum += row.kda;
      ++played;
    }
    if (row.est_mmr > 0) {
      mmr_sum += static_cast<float>(row.est_mmr);
      ++rated;
    }
    if (!row.party_label.empty()) ++party_sizes[row.party_label];
  }
  // Rows without games stay out of the divisor, so they don't drag the averages down; ratings have
  // their own count for the same reason.
  if (played > 0) {
    const float count = static_cast<float>(played);
    summary.win_rate = base::round_half_away(win_rate_sum / count * 10.0f) / 10.0f;
    summary.kda = base::round_half_away(kda_sum / count * 100.0f) / 100.0f;
  }
  if (rated > 0) {
    const float average = mmr_sum / static_cast<float>(rated);
    summary.tier = mmr_to_tier_label(average);
    summary.mmr = base::f32_to_u32(base::round_half_away(average));
  }
  std::vector<std::string> counts;
  for (const auto& [label, size] : party_sizes) counts.push_back(std::to_string(size) + "黑");
  // Sorts by text, so the order follows party size, not label: parties of 3 and 2 read "2黑 + 3黑".
  std::sort(counts.begin(), counts.end());
  for (size_t i = 0; i < counts.size(); ++i) {
    if (i > 0) summary.party_summary += " + ";
    summary.party_summary += counts[i];
  }
  return summary;
}

}  // namespace sgp
