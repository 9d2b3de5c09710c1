/*
 * Turns a match snapshot into chat lines for one team. The side holding the player flagged as self
 * decides which colour is "mine"; each line then joins a team label, the champion, an optional
 * party mark, a grade and, when games are known, win rate and KDA.
 */
#include <cmath>
#include <string>

#include "base/numeric.h"
#include "ingame_chat/ingame_chat.h"

namespace ingame_chat {
namespace {

bool holds_self(const std::vector<sgp::PlayerReport>& team) {
  for (const auto& player : team) {
    if (player.is_self) return true;
  }
  return false;
}

std::string fixed_f32(float value, int decimals) {
  // NaN is spelled here so its text does not depend on the number formatter.
  if (std::isnan(value)) return "NaN";
  return base::fixed(static_cast<double>(value), decimals);
}

std::string grade_text(const sgp::PlayerReport& player) {
  // A tier wins even with zero games; without one, the game count picks between the two fallback
  // words.
  if (!player.horse_tier.empty()) return player.horse_tier;
  return player.games > 0 ? "新号" : "隐藏";
}

std::string player_body(const sgp::PlayerReport& player) {
  std::string body = player.champion_name;
  if (!player.party_label.empty()) body += "[" + player.party_label + "]";
  body += ":" + grade_text(player);
  // With no games the figures are left out; otherwise 55 and 3.5 print as " 55%/3.5".
  if (player.games > 0) {
    body += " " + fixed_f32(player.win_rate, 0) + "%/" + fixed_f32(player.kda, 1);
  }
  return body;
}

}  // namespace

std::vector<std::string> format_team_lines(const sgp::MatchPanelSnapshot& snapshot, bool mine) {
  const bool own_is_red = holds_self(snapshot.red_team);
  // Equality covers all four cases: for a blue player, mine gives true == false, so blue, and
  // enemy gives false == false, so red. If neither team holds the player, blue counts as the own
  // side.
  const bool requested_is_red = mine == own_is_red;
  const auto& team = requested_is_red ? snapshot.red_team : snapshot.blue_team;
  const uint32_t rating = requested_is_red ? snapshot.red_mmr : snapshot.blue_mmr;
  const std::string label = mine ? "我方" : "敌方";
  if (team.empty()) return {};

  const std::string header =
      rating != 0 ? "[" + label + "均" + std::to_string(rating) + "] " : "[" + label + "] ";
  std::vector<std::string> lines;
  lines.reserve(team.size());
  for (const auto& player : team) {
    // Only the first line carries the average rating, and a rating of 0 is omitted even there.
    const std::string prefix = lines.empty() ? header : "[" + label + "] ";
    lines.push_back(prefix + player_body(player));
  }
  return lines;
}

}  // namespace ingame_chat
