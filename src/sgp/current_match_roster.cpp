/*
 * Reads the session and works out who plays, on which side and with which champion. For a running
 * game the two team arrays come first, then three merge passes fill unknown seats and short teams,
 * each skipping its work when the roster has no gap it could fill. Seats without an account carry
 * a placeholder puuid, which later passes may replace and the player data step skips. Champion
 * select takes a shorter path that lists only the own team, as blue.
 */
#include "sgp/current_match_roster.h"

#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "lcu/lcu.h"
#include "matcher/database.h"
#include "sgp/endpoints.h"
#include "sgp/fetcher.h"
#include "sgp/history.h"
#include "sgp/json_read.h"

namespace sgp {

namespace {

constexpr size_t kTeamSize = 5;
constexpr const char* kBlue = "blue";
constexpr const char* kRed = "red";

using json_read::i32_or_zero;
using json_read::i64_or_zero;
using json_read::member;
using json_read::non_empty_text;
using json_read::text;

const nlohmann::json* array_member(const nlohmann::json& value, const char* key) {
  const nlohmann::json* found = member(value, key);
  return found != nullptr && found->is_array() ? found : nullptr;
}

size_t team_count(const std::vector<RawParticipant>& roster, const std::string& team) {
  size_t count = 0;
  for (const RawParticipant& p : roster)
    if (p.team == team) ++count;
  return count;
}

bool has_placeholder(const std::vector<RawParticipant>& roster) {
  for (const RawParticipant& p : roster)
    if (is_placeholder_puuid(p.puuid)) return true;
  return false;
}

// A placeholder to fill, or a team short of five: the other sources are asked.
bool roster_incomplete(const std::vector<RawParticipant>& roster) {
  return has_placeholder(roster) || team_count(roster, kBlue) < kTeamSize || team_count(roster, kRed) < kTeamSize;
}

// Placeholders are left out: they name seats, not accounts, and must not count as players already
// found.
std::unordered_set<std::string> known_puuids(const std::vector<RawParticipant>& roster) {
  std::unordered_set<std::string> known;
  for (const RawParticipant& p : roster)
    if (!is_placeholder_puuid(p.puuid)) known.insert(p.puuid);
  return known;
}

std::string tag_of(const nlohmann::json& object, const char* key) {
  auto line = non_empty_text(object, key);
  return line ? "#" + *line : std::string();
}

// Champion selections of the game session: every usable entry in order, and
// the chosen champion (1 or more) by puuid.
struct Selections {
  std::vector<std::pair<std::string, int32_t>> list;
  std::unordered_map<std::string, int32_t> champion_of;
};

Selections read_selections(const nlohmann::json& game_data) {
  Selections out;
  const nlohmann::json* array = array_member(game_data, "playerChampionSelections");
  if (array == nullptr) return out;
  for (const nlohmann::json& element : *array) {
    const int32_t champion = i32_or_zero(element, "championId");
    auto puuid = non_empty_text(element, "puuid");
    // An entry without a usable puuid is dropped, as it could not be tied to a player.
    if (!puuid || *puuid == kZeroPuuid) continue;
    out.list.emplace_back(*puuid, champion);
    // A champion of 0 stays in the list, where the puuid alone can still fill a seat, but not in
    // the map, so add_team never takes it for a choice. For a repeated puuid the last choice wins.
    if (champion >= 1) out.champion_of[*puuid] = champion;
  }
  return out;
}

void add_team(const lcu::LcuClient& lcu, const nlohmann::json& game_data, const char* key, const std::string& team,
              const Selections& selections, std::vector<RawParticipant>& roster) {
  const nlohmann::json* array = array_member(game_data, key);
  if (array == nullptr) return;
  for (size_t i = 0; i < array->size(); ++i) {
    const nlohmann::json& element = (*array)[i];
    RawParticipant p;
    p.team = team;
    // A zero puuid is left empty so that the summoner lookup below gets a chance to find the
    // account.
    if (auto puuid = text(element, "puuid"); puuid && *puuid != kZeroPuuid) p.puuid = *puuid;
    const int64_t summoner_id = i64_or_zero(element, "summonerId");
    if (auto name = non_empty_text(element, "riotIdGameName")) {
      p.name = *name;
    } else {
      p.name = text(element, "summonerName").value_or("");
    }
    p.tag = tag_of(element, "riotIdTagline");
    // The extra client request is made only for seats without a puuid. It may also supply the name
    // and tag, but values from the session are kept.
    if (p.puuid.empty() && summoner_id > 0) {
      if (auto summoner = lcu.get_json_value(endpoints::summoner_by_id(summoner_id))) {
        if (auto puuid = text(*summoner, "puuid")) p.puuid = *puuid;
        if (p.name.empty()) {
          if (auto name = non_empty_text(*summoner, "gameName")) {
            p.name = *name;
          } else if (auto display = text(*summoner, "displayName")) {
            p.name = *display;
          }
        }
        if (p.tag.empty()) p.tag = tag_of(*summoner, "tagLine");
      }
    }
    const int32_t own_champion = i32_or_zero(element, "championId");
    // The element's own champion has priority and the selection fills in when it has none. An
    // empty puuid skips the search.
    auto selected = p.puuid.empty() ? selections.champion_of.end() : selections.champion_of.find(p.puuid);
    if (own_champion > 0) {
      p.champion_id = own_champion;
    } else if (selected != selections.champion_of.end()) {
      p.champion_id = selected->second;
    } else {
      p.champion_id = own_champion;
    }
    // The team and index keep placeholders distinct: the third red seat ends in "red-2".
    if (p.puuid.empty()) p.puuid = std::string(kPlaceholderPrefix) + team + "-" + std::to_string(i);
    roster.push_back(std::move(p));
  }
}

void merge_selections(const Selections& selections, std::vector<RawParticipant>& roster) {
  if (selections.list.empty() || !roster_incomplete(roster)) return;
  auto known = known_puuids(roster);
  for (const auto& [puuid, champion] : selections.list) {
    if (known.count(puuid)) continue;
    RawParticipant* slot = nullptr;
    for (RawParticipant& p : roster) {
      // Selections carry no team, so the champion decides: the first placeholder with the same
      // champion, or with none yet, takes the account. Its new puuid then keeps later entries off
      // that seat.
      if (is_placeholder_puuid(p.puuid) && (p.champion_id == 0 || p.champion_id == champion)) {
        slot = &p;
        break;
      }
    }
    if (slot != nullptr) {
      slot->puuid = puuid;
      if (slot->champion_id == 0) slot->champion_id = champion;
      known.insert(puuid);
      continue;
    }
    std::string team;
    // With no seat to claim, the player joins the first team short of five, blue before red. With
    // 4 blue and 5 red the new row is blue; with both full the entry is skipped.
    if (roster.empty() || team_count(roster, kBlue) < kTeamSize) {
      team = kBlue;
    } else if (team_count(roster, kRed) < kTeamSize) {
      team = kRed;
    } else {
      continue;
    }
    roster.push_back(RawParticipant{puuid, "", "", team, champion});
    known.insert(puuid);
  }
}

void merge_spectator_roster(const SgpFetcher& fetcher, const MatchContext& context,
                            std::vector<RawParticipant>& roster) {
  // This pass needs gateway credentials; without them the roster stays as the selections left it.
  if (!context.creds || !roster_incomplete(roster)) return;
  auto spectators = fetcher.fetch_spectator_players_via_sgp(context.creds->base_url, context.creds->token,
                                                            context.creds->platform, context.own_puuid);
  if (!spectators) return;
  auto known = known_puuids(roster);
  for (const SpectatorPlayer& entry : *spectators) {
    if (known.count(entry.puuid)) continue;
    RawParticipant* slot = nullptr;
    for (RawParticipant& p : roster) {
      // Spectator entries name their team, so any placeholder on that side will do and the
      // champion is not compared.
      if (p.team == entry.team && is_placeholder_puuid(p.puuid)) {
        slot = &p;
        break;
      }
    }
    if (slot != nullptr) {
      slot->puuid = entry.puuid;
      // A champion already known for the seat is kept.
      if (entry.champion_id > 0 && slot->champion_id == 0) slot->champion_id = entry.champion_id;
      known.insert(entry.puuid);
    } else if (team_count(roster, entry.team) < kTeamSize) {
      // The name stays empty here; assemble_report fills it later from the history, the client or
      // the champion.
      roster.push_back(RawParticipant{entry.puuid, "", "", entry.team, entry.champion_id});
      known.insert(entry.puuid);
    }
  }
}

void merge_live_player_list(const SgpFetcher& fetcher, const matcher::AugmentDatabase& db,
                            std::vector<RawParticipant>& roster) {
  // This source only adds rows, so placeholders alone are no reason to ask for it.
  if (team_count(roster, kBlue) >= kTeamSize && team_count(roster, kRed) >= kTeamSize) return;
  auto players = fetcher.fetch_live_player_list();
  if (!players) return;
  // The live list is matched by team and champion, since no puuid is read from it. With the team
  // in the key, the same champion on the other side does not count as seated.
  std::set<std::pair<std::string, int32_t>> seated;
  for (const RawParticipant& p : roster)
    if (p.champion_id > 0) seated.emplace(p.team, p.champion_id);
  for (size_t i = 0; i < players->size(); ++i) {
    const nlohmann::json& player = (*players)[i];
    const std::string side = text(player, "team").value_or("");
    std::string team;
    if (side == "ORDER") {
      team = kBlue;
    } else if (side == "CHAOS") {
      team = kRed;
    } else {
      continue;
    }
    const std::string champion_name = text(player, "championName").value_or("");
    const matcher::ChampionStats* champion = db.find_champion(champion_name);
    // A champion missing from the database becomes 0, which cannot be matched to a seat, so that
    // player is added while the team has room.
    const int32_t champion_id = champion ? champion->id : 0;
    if (champion_id > 0 && seated.count({team, champion_id})) continue;
    if (team_count(roster, team) >= kTeamSize) continue;
    std::string name;
    if (auto game_name = non_empty_text(player, "riotIdGameName")) {
      name = *game_name;
    } else if (auto summoner = text(player, "summonerName")) {
      name = *summoner;
    } else {
      name = kAnonymousPlayer;
    }
    // A player named exactly like the champion gets the anonymous label appended, so the row does
    // not read as a bare champion name.
    if (name == champion_name) name += std::string(" (") + kAnonymousPlayer + ")";
    // The "live-" part keeps these keys apart from the ones add_team makes for the same team and
    // index.
    roster.push_back(
        RawParticipant{std::string(kPlaceholderPrefix) + "live-" + team + "-" + std::to_string(i), name, "", team,
                       champion_id});
  }
}

}  // namespace

// Reconnect counts as a running game; a phase not listed here gives None, which ends the fetch.
RosterKind roster_kind(std::string_view phase) {
  if (phase == "InProgress" || phase == "GameStart" || phase == "Reconnect") return RosterKind::Game;
  if (phase == "ChampSelect") return RosterKind::ChampSelect;
  return RosterKind::None;
}

std::optional<SessionRead> read_match_session(const SgpFetcher& fetcher, const lcu::LcuClient& lcu) {
  auto session = lcu.get_json_value(endpoints::kGameflowSession);
  if (!session) return std::nullopt;
  SessionRead out;
  MatchContext& c = out.context;
  c.phase = text(*session, "phase").value_or("None");
  // Outside a match nothing more is asked of the client.
  c.kind = roster_kind(c.phase);
  if (c.kind == RosterKind::None) return std::nullopt;

  // A failed account read is tolerated: the puuid stays empty and no row is marked as the local
  // player.
  if (auto me = lcu.get_json_value(endpoints::kCurrentSummoner)) c.own_puuid = text(*me, "puuid").value_or("");
  const nlohmann::json* game_data = member(*session, "gameData");
  const nlohmann::json* queue = game_data ? member(*game_data, "queue") : nullptr;
  std::optional<std::string> queue_name = queue ? text(*queue, "name") : std::nullopt;
  c.queue_name = queue_name.value_or(kDefaultQueueName);
  c.creds = fetcher.detect_sgp_creds(lcu);
  c.game_id = game_data ? i64_or_zero(*game_data, "gameId") : 0;
  // Copied because `game_data` points into the local session document, which is gone after the
  // return.
  if (game_data) out.game_data = *game_data;
  return out;
}

std::vector<RawParticipant> build_game_roster(const SgpFetcher& fetcher, const lcu::LcuClient& lcu,
                                              const matcher::AugmentDatabase& db, const nlohmann::json& game_data,
                                              const MatchContext& context) {
  std::vector<RawParticipant> roster;
  const Selections selections = read_selections(game_data);
  add_team(lcu, game_data, "teamOne", kBlue, selections, roster);
  add_team(lcu, game_data, "teamTwo", kRed, selections, roster);
  merge_selections(selections, roster);
  merge_spectator_roster(fetcher, context, roster);
  // Runs last because it adds placeholder rows only; earlier, it could use up seats that the other
  // sources can give to real accounts.
  merge_live_player_list(fetcher, db, roster);
  return roster;
}

std::optional<std::vector<RawParticipant>> build_champ_select_roster(const lcu::LcuClient& lcu) {
  auto session = lcu.get_json_value(endpoints::kChampSelectSession);
  if (!session) return std::nullopt;
  std::vector<RawParticipant> roster;
  const nlohmann::json* team = array_member(*session, "myTeam");
  // A session without a team array gives an empty roster, while a failed read gives nothing.
  if (team == nullptr) return roster;
  for (const nlohmann::json& element : *team) {
    auto puuid = non_empty_text(element, "puuid");
    // Unlike in a game, a member without a puuid gets no placeholder and is left out.
    if (!puuid) continue;
    RawParticipant p;
    p.puuid = *puuid;
    p.team = kBlue;
    p.champion_id = i32_or_zero(element, "championId");
    p.name = kUnnamedTeammate;
    if (auto summoner = lcu.get_json_value(endpoints::summoner_by_puuid(p.puuid))) {
      if (auto name = non_empty_text(*summoner, "gameName")) {
        p.name = *name;
      } else if (auto display = text(*summoner, "displayName")) {
        p.name = *display;
      }
      p.tag = tag_of(*summoner, "tagLine");
    }
    roster.push_back(std::move(p));
  }
  return roster;
}

}  // namespace sgp
