/*
 * Turns the roster and the gathered player data into the finished snapshot. One match rating is
 * computed first from the stored profile and the rank samples, and each row's estimate then starts
 * from it. Rows are built in roster order and moved into their team; the local player's row may
 * also update and save the stored profile. Team summaries come last because they read the
 * completed rows.
 */
#include "sgp/current_match_report.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include "base/numeric.h"
#include "lcu/lcu.h"
#include "sgp/endpoints.h"
#include "sgp/fetcher.h"
#include "sgp/grades.h"
#include "sgp/json_read.h"
#include "sgp/parties.h"
#include "sgp/rank.h"
#include "sgp/report_rows.h"
#include "sgp/saturating.h"

namespace sgp {

namespace {

constexpr float kLowestEstimate = 600.0f;
constexpr float kHighestEstimate = 3900.0f;
constexpr uint64_t kRatedGames = 5;
constexpr size_t kRecentFlags = 6;
constexpr size_t kListedGames = 20;

uint32_t rounded_u32(float value) { return base::f32_to_u32(base::round_half_away(value)); }

// A failed read or a malformed lobby gives an empty set, so the report goes on without lobby
// information.
PuuidSet lobby_members(const lcu::LcuClient& lcu) {
  PuuidSet members;
  auto lobby = lcu.get_json_value(endpoints::kLobby);
  if (!lobby) return members;
  const nlohmann::json* list = json_read::member(*lobby, "members");
  if (list == nullptr || !list->is_array()) return members;
  for (const nlohmann::json& member : *list)
    if (auto puuid = json_read::non_empty_text(member, "puuid")) members.insert(*puuid);
  return members;
}

// Name and tag of a player the roster left unnamed: from its games, else the
// client's summoner record, else the champion.
void fill_name(const lcu::LcuClient& lcu, const History& history, const std::string& champion_name,
               PlayerReport& row) {
  // Takes the first named record in history order, which spares a client request when one exists.
  auto named = std::find_if(history.begin(), history.end(), [](const RawMatchRecord& r) { return !r.name.empty(); });
  if (named != history.end()) {
    row.name = named->name;
    row.tag = named->tag;
  } else if (auto summoner = lcu.get_json_value(endpoints::summoner_by_puuid(row.puuid))) {
    if (auto name = json_read::non_empty_text(*summoner, "gameName")) {
      row.name = *name;
    } else {
      row.name = json_read::text(*summoner, "displayName").value_or("");
    }
    auto line = json_read::non_empty_text(*summoner, "tagLine");
    row.tag = line ? "#" + *line : std::string();
  }
  if (row.name.empty()) row.name = champion_name;
}

}  // namespace

// A missing profile, or one with another version, gives the defaults: 1800 with weight 2. A
// profile with two or more games seen weighs 3, one with fewer weighs 2.
RatingPrior rating_prior(const MmrProfiles& profiles, const std::string& own_puuid) {
  auto it = profiles.find(own_puuid);
  if (it == profiles.end() || it->second.version != kMmrProfileVersion) return {};
  return {it->second.mmr, it->second.games_seen >= 2 ? 3.0f : 2.0f};
}

std::vector<MmrSample> rating_samples(const std::vector<RawParticipant>& roster, const RankMap& ranks) {
  std::vector<MmrSample> samples;
  for (const RawParticipant& p : roster) {
    auto it = ranks.find(p.puuid);
    if (it != ranks.end() && it->second.mmr_sample) samples.push_back(*it->second.mmr_sample);
  }
  return samples;
}

// With a prior of 1800 at weight 2, and samples of total weight 3 whose median is 2100, the result
// is (3600 + 6300) / 5 = 1980. Without a median the prior stands alone.
float match_rating(const RatingPrior& prior, const std::vector<MmrSample>& samples) {
  auto median = weighted_median(samples);
  if (!median) return prior.mmr;
  float total = 0.0f;
  for (const MmrSample& s : samples) total += s.weight;
  return (prior.mmr * prior.weight + *median * total) / (prior.weight + total);
}

RatingEstimate estimate_rating(uint64_t games, uint64_t wins, float raw_kda, const RankSnapshot& rank,
                               float match_rating) {
  RatingEstimate out;
  // Too few games to judge by results, so rank leads where known: a sample of 2000 in an 1800
  // match gives 1200 + 720 = 1920. The terms `wr` and `kd` stay 0.
  if (games < kRatedGames) {
    const float base_rating = rank.mmr_sample ? 0.6f * rank.mmr_sample->value + 0.4f * match_rating : match_rating;
    out.est = std::clamp(base_rating, kLowestEstimate, kHighestEstimate);
    return out;
  }
  // Five added wins and five added losses pull short records towards 50%. With 15 wins in 20 games
  // p is 20/30, the odds are 2 and `wr` is about 277; a KDA of 3.8 adds 18, so an 1800 match gives
  // about 2095. The bounds on p also keep the logarithm finite.
  const float p = std::clamp(static_cast<float>(wins + 5) / static_cast<float>(games + 10), 0.18f, 0.85f);
  out.wr = std::clamp(920.0f * std::log10(p / (1.0f - p)), -280.0f, 360.0f);
  out.kd = std::clamp(18.0f * (raw_kda - 2.8f), -55.0f, 75.0f);
  out.est = std::clamp((match_rating + out.wr) + out.kd, kLowestEstimate, kHighestEstimate);
  return out;
}

float update_self_profile(MmrProfiles& profiles, const std::string& own_puuid, float est, bool in_game,
                          int64_t game_id, bool& changed) {
  changed = false;
  // A new entry starts with zero games seen, so it skips the blending branch and is written as a
  // first estimate at the end. An existing entry is left untouched by try_emplace.
  auto [it, inserted] = profiles.try_emplace(own_puuid, MmrProfileEntry{kMmrProfileVersion, est, 0, 0});
  MmrProfileEntry& entry = it->second;
  if (entry.version == kMmrProfileVersion && entry.games_seen != 0) {
    // A game counts once: repeated fetches of the same game, or a fetch outside one, return the
    // stored rating and leave the map alone.
    if (!in_game || entry.last_game_id == game_id) return entry.mmr;
    const uint32_t seen = entry.games_seen == std::numeric_limits<uint32_t>::max() ? entry.games_seen
                                                                                   : entry.games_seen + 1;
    // The new estimate's share falls from 1/2 at the second game to 1/8 from the eighth on. A
    // stored 1800 with one game seen and a new 2000 give 1900.
    const float alpha = std::clamp(1.0f / static_cast<float>(std::min<uint32_t>(seen, 8)), 0.12f, 0.5f);
    est = est * alpha + (1.0f - alpha) * entry.mmr;
    entry = MmrProfileEntry{kMmrProfileVersion, est, seen, game_id};
    changed = true;
    return est;
  }
  // Reached for a new entry, another version or zero games seen: the estimate is taken whole,
  // whether or not a game is running.
  entry = MmrProfileEntry{kMmrProfileVersion, est, 1, game_id};
  changed = true;
  return est;
}

uint32_t rating_confidence(uint64_t samples) {
  // The count is narrowed only when below six, so a large value cannot be cut short by the cast.
  return samples < 6 ? 45 + 8 * static_cast<uint32_t>(samples) : 90;
}

MatchPanelSnapshot assemble_report(SgpFetcher& fetcher, const lcu::LcuClient& lcu,
                                   const matcher::AugmentDatabase& db, const std::vector<RawParticipant>& roster,
                                   const PlayerData& data, const MatchContext& context) {
  // Read before the rows are built, so the update made for the local player below does not feed
  // back into this report's match rating.
  const RatingPrior prior =
      fetcher.with_mmr_profiles([&](const MmrProfiles& profiles) { return rating_prior(profiles, context.own_puuid); });
  const std::vector<MmrSample> samples = rating_samples(roster, data.ranks);
  const float rating = match_rating(prior, samples);

  PuuidSet last_teammates;
  if (auto own = data.histories.find(context.own_puuid); own != data.histories.end() && !own->second.empty()) {
    last_teammates.insert(own->second.front().teammates.begin(), own->second.front().teammates.end());
  }
  const PuuidSet lobby = lobby_members(lcu);
  const PartyLabels parties =
      detect_parties(roster, data.histories, context.own_puuid, lobby, static_cast<int64_t>(data.now));
  // A missing gameId reads as 0 and does not count as a game, which keeps it from being blended
  // into an established profile.
  const bool in_game = context.kind == RosterKind::Game && context.game_id > 0;

  MatchPanelSnapshot report;
  const History no_history;
  const RankSnapshot no_rank;
  for (const RawParticipant& p : roster) {
    auto history_it = data.histories.find(p.puuid);
    // Players without data, placeholders among them, borrow the empty objects above, so the rest
    // of the loop needs no special case for them.
    const History& history = history_it == data.histories.end() ? no_history : history_it->second;
    auto rank_it = data.ranks.find(p.puuid);
    const RankSnapshot& rank = rank_it == data.ranks.end() ? no_rank : rank_it->second;

    PlayerReport row;
    row.puuid = p.puuid;
    row.name = p.name;
    row.tag = p.tag;
    row.champion_id = p.champion_id;
    row.team = p.team;
    row.champion_name = champion_display_name(db, p.champion_id);

    const uint64_t n = history.size();
    uint64_t wins = 0;
    int64_t kills = 0, deaths = 0, assists = 0;
    for (const RawMatchRecord& r : history) {
      if (r.win) ++wins;
      kills = saturating_add(kills, r.kills);
      deaths = saturating_add(deaths, r.deaths);
      assists = saturating_add(assists, r.assists);
    }
    float raw_win_rate = 0.0f, raw_kda = 0.0f;
    if (n > 0) {
      raw_win_rate = static_cast<float>(wins) / static_cast<float>(n) * 100.0f;
      // Zero deaths count as one: 12 kills and 8 assists without a death give 20.
      raw_kda = static_cast<float>(saturating_add(kills, assists)) / static_cast<float>(std::max<int64_t>(deaths, 1));
      // Only the displayed numbers are rounded, 4 wins in 7 to 57.1; streak, grade and estimate
      // use the raw ones.
      row.win_rate = base::round_half_away(raw_win_rate * 10.0f) / 10.0f;
      row.kda = base::round_half_away(raw_kda * 100.0f) / 100.0f;
    }
    row.games = n;
    const Verdict streak = compute_streak(history, raw_win_rate, n);
    row.streak_text = streak.text;
    row.streak_type = streak.type;
    const Verdict grade = compute_horse_tier(raw_win_rate, raw_kda, n, streak.type);
    row.horse_tier = grade.text;
    row.horse_type = grade.type;
    for (size_t i = 0; i < std::min<size_t>(n, kRecentFlags); ++i) row.recent.push_back(history[i].win ? 1 : 0);
    for (size_t i = 0; i < std::min<size_t>(n, kListedGames); ++i) row.matches.push_back(to_mini_match(history[i], db));

    // The check for an empty own puuid keeps an unknown account from matching a row.
    row.is_self = !context.own_puuid.empty() && context.own_puuid == p.puuid;
    row.is_last_teammate = !row.is_self && last_teammates.count(p.puuid) > 0;
    if (auto party = parties.find(p.puuid); party != parties.end()) row.party_label = party->second;
    if (row.name.empty()) fill_name(lcu, history, row.champion_name, row);

    RatingEstimate estimate = estimate_rating(n, wins, raw_kda, rank, rating);
    // With fewer than five games the local player's estimate is shown as it is and the profile
    // stays unchanged.
    if (n >= kRatedGames && row.is_self) {
      estimate.est = fetcher.with_mmr_profiles([&](MmrProfiles& profiles) {
        bool changed = false;
        const float est =
            update_self_profile(profiles, context.own_puuid, estimate.est, in_game, context.game_id, changed);
        // Saved inside the callback, so the file receives the map as it was just changed.
        if (changed) save_mmr_profiles(profiles, fetcher.profile_path());
        return est;
      });
    }
    row.est_mmr = rounded_u32(estimate.est);
    row.est_tier = mmr_to_tier_label(estimate.est);
    row.solo_rank = rank.solo_rank;
    row.flex_rank = rank.flex_rank;

    if (row.is_self) {
      report.self_mmr = row.est_mmr;
      report.self_tier = row.est_tier;
      // The delta is how far results move the player from the match rating, before the estimate's
      // limits, not the change in the stored profile: 277 + 18 gives 295.
      report.self_mmr_delta = base::f32_to_i32(base::round_half_away(estimate.wr + estimate.kd));
    }
    (p.team == "blue" ? report.blue_team : report.red_team).push_back(std::move(row));
  }

  const TeamSummary blue = summarize_team(report.blue_team);
  const TeamSummary red = summarize_team(report.red_team);
  // The clock is read again because fetching may have taken a while; `updated_at` marks the end,
  // not `data.now`.
  const int64_t finished = fetcher.clock().unix_seconds();
  report.phase = context.phase;
  report.queue_name = context.queue_name;
  report.updated_at = finished < 0 ? 0 : static_cast<uint64_t>(finished);
  report.sgp_active = context.creds.has_value();
  report.match_mmr = rounded_u32(rating);
  report.match_tier = mmr_to_tier_label(rating);
  report.self_mmr_confidence = rating_confidence(samples.size());
  report.self_mmr_samples = samples.size();
  report.blue_win_rate = blue.win_rate;
  report.blue_kda = blue.kda;
  report.blue_mmr = blue.mmr;
  report.blue_tier = blue.tier;
  report.blue_party_summary = blue.party_summary;
  report.red_win_rate = red.win_rate;
  report.red_kda = red.kda;
  report.red_mmr = red.mmr;
  report.red_tier = red.tier;
  report.red_party_summary = red.party_summary;
  return report;
}

}  // namespace sgp
