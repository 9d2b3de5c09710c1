#include "real_report.h"

#include <cmath>
#include <fstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "matcher/database.h"
#include "sgp/current_match_players.h"
#include "sgp/grades.h"
#include "sgp/history.h"
#include "sgp/report_rows.h"

namespace page_fixtures {
namespace {

nlohmann::json read_json(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return nlohmann::json::parse(in);
}

float round_to(double value, double scale) { return static_cast<float>(std::round(value * scale) / scale); }

void fill_figures(sgp::PlayerReport& row, const sgp::History& history, const matcher::AugmentDatabase& db) {
  int64_t wins = 0, kills = 0, deaths = 0, assists = 0;
  for (const auto& game : history) {
    wins += game.win ? 1 : 0;
    kills += game.kills;
    deaths += game.deaths;
    assists += game.assists;
  }
  row.games = history.size();
  if (!history.empty()) {
    row.win_rate = round_to(100.0 * static_cast<double>(wins) / static_cast<double>(history.size()), 10);
    row.kda = round_to(static_cast<double>(kills + assists) / static_cast<double>(std::max<int64_t>(deaths, 1)), 100);
  }
  const auto streak = sgp::compute_streak(history, row.win_rate, row.games);
  row.streak_text = streak.text;
  row.streak_type = streak.type;
  const auto grade = sgp::compute_horse_tier(row.win_rate, row.kda, row.games, row.streak_type);
  row.horse_tier = grade.text;
  row.horse_type = grade.type;
  for (size_t i = 0; i < history.size() && i < 6; ++i) row.recent.push_back(history[i].win ? 1 : 0);
  for (size_t i = 0; i < history.size() && i < 20; ++i) row.matches.push_back(sgp::to_mini_match(history[i], db));
}

void copy_summary(const sgp::TeamSummary& summary, float& win_rate, float& kda, uint32_t& mmr, std::string& tier,
                  std::string& parties) {
  win_rate = summary.win_rate;
  kda = summary.kda;
  mmr = summary.mmr;
  tier = summary.tier;
  parties = summary.party_summary;
}

std::string current_summoner(const nlohmann::json& manifest) {
  for (const auto& player : manifest.at("players")) {
    if (player.value("purpose", "").find("current summoner") != std::string::npos) return player.at("puuid");
  }
  return "";
}

}  // namespace

sgp::MatchPanelSnapshot preliminary_game_report(const std::filesystem::path& capture, const matcher::AugmentDatabase& db) {
  const auto game = read_json(capture / "lcu" / "game-q_2400.json");
  const auto& identities = game.at("participantIdentities");
  const auto& participants = game.at("participants");
  std::vector<sgp::RawParticipant> roster;
  for (size_t i = 0; i < identities.size() && i < participants.size(); ++i) {
    const auto& player = identities[i].at("player");
    roster.push_back(sgp::RawParticipant{player.at("puuid"), player.at("gameName"),
                                         "#" + player.at("tagLine").get<std::string>(),
                                         participants[i].at("teamId").get<int>() == 100 ? "blue" : "red",
                                         participants[i].at("championId")});
  }
  sgp::MatchContext context;
  context.phase = "GameStart";
  context.own_puuid = current_summoner(read_json(capture / "manifest.json"));
  context.queue_name = "沃林托维";
  context.creds = sgp::SgpCredentials{"https://127.0.0.1:9", "token", "HN10"};
  return sgp::preliminary_report(roster, context, db, static_cast<uint64_t>(game.at("gameCreation").get<int64_t>() / 1000));
}

sgp::MatchPanelSnapshot real_game_report(const std::filesystem::path& capture, const matcher::AugmentDatabase& db) {
  const std::string self_puuid = current_summoner(read_json(capture / "manifest.json"));
  const auto game = read_json(capture / "lcu" / "game-q_2400.json");
  const auto gateway = read_json(capture / "sgp" / "history-summary-q_2400.json");
  const auto own_history = sgp::parse_client_history(read_json(capture / "lcu" / "current-summoner-matches.json"));

  sgp::MatchPanelSnapshot snapshot;
  snapshot.phase = "InProgress";
  snapshot.queue_name = "沃林托维";
  snapshot.updated_at = static_cast<uint64_t>(game.at("gameCreation").get<int64_t>() / 1000);
  snapshot.sgp_active = true;

  const auto& identities = game.at("participantIdentities");
  const auto& participants = game.at("participants");
  for (size_t i = 0; i < identities.size() && i < participants.size(); ++i) {
    const auto& player = identities[i].at("player");
    sgp::PlayerReport row;
    row.puuid = player.at("puuid");
    row.name = player.at("gameName");
    row.tag = "#" + player.at("tagLine").get<std::string>();
    row.champion_id = participants[i].at("championId");
    row.champion_name = sgp::champion_display_name(db, row.champion_id);
    row.team = participants[i].at("teamId").get<int>() == 100 ? "blue" : "red";
    row.is_self = row.puuid == self_puuid;
    sgp::History history;
    if (row.is_self && own_history) {
      history = *own_history;
    } else if (auto found = sgp::parse_gateway_history(gateway, row.puuid)) {
      history = *found;
    }
    fill_figures(row, history, db);
    (row.team == "blue" ? snapshot.blue_team : snapshot.red_team).push_back(std::move(row));
  }
  copy_summary(sgp::summarize_team(snapshot.blue_team), snapshot.blue_win_rate, snapshot.blue_kda, snapshot.blue_mmr,
               snapshot.blue_tier, snapshot.blue_party_summary);
  copy_summary(sgp::summarize_team(snapshot.red_team), snapshot.red_win_rate, snapshot.red_kda, snapshot.red_mmr,
               snapshot.red_tier, snapshot.red_party_summary);
  return snapshot;
}

}  // namespace page_fixtures
