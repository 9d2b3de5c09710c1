#include "sgp/game_detail.h"

#include <algorithm>
#include <map>

#include <nlohmann/json.hpp>

#include "base/json_fields.h"
#include "base/numeric.h"
#include "lcu/lcu.h"
#include "sgp/endpoints.h"
#include "sgp/fetcher.h"
#include "sgp/json_read.h"
#include "sgp/report_rows.h"
#include "sgp/saturating.h"

namespace sgp {

namespace {

// round(value × 10) / 10, halves away from zero, in single precision.
float round_tenth(float value) { return base::round_half_away(value * 10.0f) / 10.0f; }

struct Identity {
  std::string name;
  std::string tag;
};

std::map<int64_t, Identity> read_identities(const nlohmann::json& record) {
  std::map<int64_t, Identity> identities;
  const nlohmann::json* list = json_read::member(record, "participantIdentities");
  if (list == nullptr || !list->is_array()) return identities;
  for (const nlohmann::json& element : *list) {
    const nlohmann::json* player = json_read::member(element, "player");
    if (player == nullptr) continue;
    Identity identity;
    if (auto game_name = json_read::non_empty_text(*player, "gameName")) {
      identity.name = std::move(*game_name);
    } else if (auto summoner_name = json_read::text(*player, "summonerName")) {
      identity.name = std::move(*summoner_name);
    } else {
      identity.name = "召唤师";
    }
    if (auto tag_line = json_read::non_empty_text(*player, "tagLine")) identity.tag = "#" + *tag_line;
    identities[json_read::i64_or_zero(element, "participantId")] = std::move(identity);
  }
  return identities;
}

std::map<int64_t, int64_t> read_towers(const nlohmann::json& record) {
  std::map<int64_t, int64_t> towers;
  const nlohmann::json* teams = json_read::member(record, "teams");
  if (teams == nullptr || !teams->is_array()) return towers;
  for (const nlohmann::json& team : *teams) {
    towers[json_read::i64_or_zero(team, "teamId")] = json_read::i64_or_zero(team, "towerKills");
  }
  return towers;
}

// The augment id of one slot: the statistics' member, else the participant's own.
int32_t augment_id(const nlohmann::json& participant, const nlohmann::json* stats, const std::string& key) {
  auto id = stats ? json_read::as_i64(json_read::member(*stats, key.c_str())) : std::nullopt;
  if (!id) id = json_read::as_i64(json_read::member(participant, key.c_str()));
  return static_cast<int32_t>(id.value_or(0));
}

// Damage share, score and the MVP / SVP tag of one team's players.
void score_team(GameDetailTeam& team) {
  int64_t total_damage = 0;
  int64_t total_taken = 0;
  for (const GameDetailPlayer& p : team.players) {
    team.total_kills = saturating_add(team.total_kills, p.kills);
    team.total_deaths = saturating_add(team.total_deaths, p.deaths);
    team.total_assists = saturating_add(team.total_assists, p.assists);
    team.total_gold = saturating_add(team.total_gold, p.gold);
    total_damage = saturating_add(total_damage, p.damage);
    total_taken = saturating_add(total_taken, p.damage_taken);
  }
  team.win = !team.players.empty() && team.players.front().win;

  const float damage_base = total_damage < 2 ? 1.0f : static_cast<float>(total_damage);
  const float taken_base = total_taken < 2 ? 1.0f : static_cast<float>(total_taken);
  float best_score = -1.0f;
  GameDetailPlayer* best = nullptr;
  for (GameDetailPlayer& p : team.players) {
    p.damage_share = round_tenth(static_cast<float>(p.damage) / damage_base * 100.0f);
    const float takedowns = static_cast<float>(saturating_add(p.kills, p.assists));
    const float kda = takedowns / (p.deaths < 2 ? 1.0f : static_cast<float>(p.deaths));
    const float participation =
        team.total_kills > 0 ? 2.2f * std::min(1.0f, takedowns / static_cast<float>(team.total_kills)) : 1.1f;
    float raw = participation;
    raw = raw + (0.65f * std::min(kda, 7.0f) + 5.0f);
    raw = raw + p.damage_share / 100.0f * 5.5f;
    raw = raw + static_cast<float>(p.damage_taken) / taken_base * 2.2f;
    raw = raw + 0.45f * std::min(p.damage_conversion / 100.0f, 3.5f);
    if (team.win) raw = raw + 0.8f;
    p.score = round_tenth(std::clamp(raw, 3.0f, 15.0f));
    if (p.score > best_score) {
      best_score = p.score;
      best = &p;
    }
  }
  if (best != nullptr) best->mvp_tag = team.win ? "MVP" : "SVP";
}

}  // namespace

base::Result<GameDetail> SgpFetcher::fetch_game_detail(const lcu::LcuClient& lcu, const matcher::AugmentDatabase& db,
                                                       int64_t game_id) {
  if (game_id < 1) return base::err("无效的对局 ID");
  const auto record = lcu.get_json_value(endpoints::game_by_id(game_id));
  if (!record) return base::err("未能从客户端获取该场对局详情（可能该局记录已过期）");

  GameDetail detail;
  detail.game_id = game_id;
  detail.queue_id = json_read::i64_or_zero(*record, "queueId");
  detail.game_duration = json_read::i64_or_zero(*record, "gameDuration");
  detail.game_creation = json_read::i64_or_zero(*record, "gameCreation");
  const auto identities = read_identities(*record);
  const auto towers = read_towers(*record);

  const nlohmann::json* participants = json_read::member(*record, "participants");
  if (participants == nullptr || !participants->is_array()) return base::err("对局详情缺少玩家数据");

  std::map<int64_t, std::vector<GameDetailPlayer>> by_team;
  for (const nlohmann::json& participant : *participants) {
    GameDetailPlayer p;
    const int64_t participant_id = json_read::i64_or_zero(participant, "participantId");
    p.team_id = json_read::as_i64(json_read::member(participant, "teamId")).value_or(100);
    p.champion_id = json_read::i32_or_zero(participant, "championId");
    p.champion_name = champion_display_name(db, p.champion_id);
    const int32_t spell1 = json_read::i32_or_zero(participant, "spell1Id");
    const int32_t spell2 = json_read::i32_or_zero(participant, "spell2Id");

    const nlohmann::json* stats = json_read::member(participant, "stats");
    if (stats != nullptr) {
      p.win = json_read::bool_or_false(*stats, "win");
      p.kills = json_read::i64_or_zero(*stats, "kills");
      p.deaths = json_read::i64_or_zero(*stats, "deaths");
      p.assists = json_read::i64_or_zero(*stats, "assists");
      p.gold = json_read::i64_or_zero(*stats, "goldEarned");
      p.damage = json_read::i64_or_zero(*stats, "totalDamageDealtToChampions");
      p.damage_taken = json_read::i64_or_zero(*stats, "totalDamageTaken");
    }
    p.items.reserve(6);
    for (int slot = 0; slot < 6; ++slot) {
      const std::string key = "item" + std::to_string(slot);
      p.items.push_back(resolve_item_info(lcu, stats ? json_read::i32_or_zero(*stats, key.c_str()) : 0));
    }
    for (int slot = 1; slot <= 6; ++slot) {
      const int32_t id = augment_id(participant, stats, "playerAugment" + std::to_string(slot));
      if (id > 0) p.augments.push_back(resolve_augment_info(lcu, db, id));
    }
    p.spells = {resolve_spell_info(lcu, spell1), resolve_spell_info(lcu, spell2)};

    if (auto it = identities.find(participant_id); it != identities.end()) {
      p.name = it->second.name;
      p.tag = it->second.tag;
    } else {
      p.name = p.champion_name;
    }
    if (p.gold > 0) {
      p.damage_conversion =
          round_tenth(static_cast<float>(p.damage) / static_cast<float>(p.gold) * 100.0f);
    }
    by_team[p.team_id].push_back(std::move(p));
  }

  for (const int64_t team_id : {int64_t{100}, int64_t{200}}) {
    auto it = by_team.find(team_id);
    if (it == by_team.end() || it->second.empty()) continue;
    GameDetailTeam team;
    team.players = std::move(it->second);
    score_team(team);
    if (auto tower = towers.find(team_id); tower != towers.end()) team.towers = tower->second;
    detail.teams.push_back(std::move(team));
  }
  std::stable_sort(detail.teams.begin(), detail.teams.end(),
                   [](const GameDetailTeam& a, const GameDetailTeam& b) { return !a.win && b.win; });
  return detail;
}

void to_json(nlohmann::json& out, const GameDetailItem& item) { out = base::json::to_value(item); }
void to_json(nlohmann::json& out, const GameDetailSpell& spell) { out = base::json::to_value(spell); }
void to_json(nlohmann::json& out, const GameDetailAugment& augment) { out = base::json::to_value(augment); }
void to_json(nlohmann::json& out, const GameDetailPlayer& player) { out = base::json::to_value(player); }
void to_json(nlohmann::json& out, const GameDetailTeam& team) { out = base::json::to_value(team); }
void to_json(nlohmann::json& out, const GameDetail& detail) { out = base::json::to_value(detail); }

}  // namespace sgp
