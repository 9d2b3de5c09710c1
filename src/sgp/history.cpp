/*
 * Turns the JSON replies about past and running games into plain records, and builds the gateway
 * addresses and escaped text for requests. The two history parsers read different layouts into the
 * same record type, but only the gateway form fills in names and participant lists. Each parser
 * returns nullopt when the reply has no usable outer shape, while single entries that don't fit
 * are skipped. The member readers of json_read keep odd types from throwing.
 */
#include "sgp/history.h"

#include <array>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "base/ascii.h"
#include "sgp/json_read.h"

namespace sgp {

using namespace json_read;

namespace {

bool is_unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

enum class Family { First, Second };

struct PlatformEntry {
  const char* id;
  Family family;
};

constexpr std::array<PlatformEntry, 8> kPlatforms{{
    {"HN1", Family::First},
    {"HN10", Family::First},
    {"BGP2", Family::First},
    {"TJ100", Family::Second},
    {"TJ101", Family::Second},
    {"NJ100", Family::Second},
    {"GZ100", Family::Second},
    {"CQ100", Family::Second},
}};

// Returns a reference into `element`, either its "json" member or the element itself, so games
// with and without the wrapper are read alike. The result is valid only as long as the element.
const nlohmann::json& game_object_of(const nlohmann::json& element) {
  const nlohmann::json* wrapped = member(element, "json");
  return wrapped != nullptr ? *wrapped : element;
}

RawMatchRecord gateway_record(const nlohmann::json& game, const nlohmann::json& participants,
                              const nlohmann::json& player) {
  RawMatchRecord r;
  if (auto name = non_empty_text(player, "riotIdGameName")) {
    r.name = *name;
  } else {
    r.name = text_or_empty(player, "summonerName");
  }
  if (auto tag = non_empty_text(player, "riotIdTagline")) r.tag = "#" + *tag;
  // Kept optional so that a participant without a team id never matches. A player without one is
  // treated as team 0, and then only participants that state team 0 count as teammates.
  const std::optional<int64_t> team = as_i64(member(player, "teamId"));
  for (const nlohmann::json& p : participants) {
    auto puuid = text(p, "puuid");
    if (!puuid) continue;
    // The player's own puuid goes into all_puuids too, and normally into teammates. Code that
    // looks for other players has to leave it out itself.
    r.all_puuids.push_back(*puuid);
    const std::optional<int64_t> their_team = as_i64(member(p, "teamId"));
    if (their_team && *their_team == team.value_or(0)) r.teammates.push_back(*puuid);
  }
  r.game_id = i64_or_zero(game, "gameId");
  r.team_id = team.value_or(0);
  r.kills = i64_or_zero(player, "kills");
  r.deaths = i64_or_zero(player, "deaths");
  r.assists = i64_or_zero(player, "assists");
  r.queue_id = i64_or_zero(game, "queueId");
  r.game_creation = i64_or_zero(game, "gameCreation");
  r.champion_id = i32_or_zero(player, "championId");
  r.win = bool_or_false(player, "win");
  return r;
}

}  // namespace

std::string url_encode_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    // The cast comes before the shifts because a plain char may be signed: a byte above 0x7F would
    // then give a negative index into kHex. Byte 0xC3 becomes "%C3" and a space "%20".
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

std::optional<std::string> gateway_base_url(std::string_view platform, const GatewayHosts& hosts) {
  for (const PlatformEntry& entry : kPlatforms) {
    if (platform != entry.id) continue;
    const std::string& suffix = entry.family == Family::First ? hosts.first_family_suffix : hosts.second_family_suffix;
    return "https://" + base::ascii_lower(entry.id) + suffix + ":" + std::to_string(hosts.port);
  }
  return std::nullopt;
}

// An empty history means the reply was readable but listed no game of this player; nullopt means
// it had no "games" array. Callers can tell the two apart.
std::optional<History> parse_gateway_history(const nlohmann::json& root, std::string_view puuid) {
  const nlohmann::json* games = member(root, "games");
  if (games == nullptr || !games->is_array()) return std::nullopt;
  History history;
  for (const nlohmann::json& element : *games) {
    const nlohmann::json& game = game_object_of(element);
    const nlohmann::json* participants = member(game, "participants");
    if (participants == nullptr || !participants->is_array()) continue;
    for (const nlohmann::json& p : *participants) {
      auto their_puuid = text(p, "puuid");
      if (!their_puuid || *their_puuid != puuid) continue;
      history.push_back(gateway_record(game, *participants, p));
      // One record per game, even if the puuid were listed twice.
      break;
    }
  }
  return history;
}

std::optional<History> parse_client_history(const nlohmann::json& root) {
  const nlohmann::json* outer = member(root, "games");
  const nlohmann::json* games = outer != nullptr ? member(*outer, "games") : nullptr;
  if (games == nullptr || !games->is_array()) return std::nullopt;
  History history;
  for (const nlohmann::json& game : *games) {
    const nlohmann::json* participants = member(game, "participants");
    // The check for an empty array must stay ahead of front(), which is undefined on one.
    if (participants == nullptr || !participants->is_array() || participants->empty()) continue;
    // The first participant is taken to be the player whose history was asked for; no puuid is
    // compared. Names, all_puuids and teammates are not set from this layout, so party and
    // co-player searches get no participant lists from such records.
    const nlohmann::json& first = participants->front();
    RawMatchRecord r;
    r.game_id = i64_or_zero(game, "gameId");
    r.queue_id = i64_or_zero(game, "queueId");
    r.game_creation = i64_or_zero(game, "gameCreation");
    r.team_id = i64_or_zero(first, "teamId");
    r.champion_id = i32_or_zero(first, "championId");
    // The figures sit one level deeper than in the gateway's layout. Without "stats" the game is
    // still kept, with its ids but without a result read from the reply.
    if (const nlohmann::json* stats = member(first, "stats")) {
      r.kills = i64_or_zero(*stats, "kills");
      r.deaths = i64_or_zero(*stats, "deaths");
      r.assists = i64_or_zero(*stats, "assists");
      r.win = bool_or_false(*stats, "win");
    }
    history.push_back(std::move(r));
  }
  return history;
}

std::optional<std::vector<SpectatorPlayer>> parse_spectator_roster(const nlohmann::json& root) {
  const nlohmann::json* wrapped = member(root, "game");
  const nlohmann::json& game = wrapped != nullptr ? *wrapped : root;

  // Champion picks by puuid, gathered before the teams are read because a player's own entry may
  // lack a champion. If a puuid is listed twice, the later pick wins.
  std::unordered_map<std::string, int32_t> selections;
  if (const nlohmann::json* picks = member(game, "playerChampionSelections"); picks && picks->is_array()) {
    for (const nlohmann::json& pick : *picks) {
      const std::optional<int64_t> champion = as_i64(member(pick, "championId"));
      auto puuid = non_empty_text(pick, "puuid");
      if (!champion || *champion <= 0 || !puuid) continue;
      selections[*puuid] = static_cast<int32_t>(*champion);
    }
  }

  std::vector<SpectatorPlayer> roster;
  // The order of these pairs puts blue ahead of red in the roster. A team that is absent or no
  // array is skipped, and the other one is still read.
  for (auto [key, team] : {std::pair{"teamOne", "blue"}, std::pair{"teamTwo", "red"}}) {
    const nlohmann::json* players = member(game, key);
    if (players == nullptr || !players->is_array()) continue;
    for (const nlohmann::json& player : *players) {
      auto puuid = non_empty_text(player, "puuid");
      if (!puuid || *puuid == kZeroPuuid) continue;
      int32_t champion = 0;
      // The champion in the player's own entry goes first, then the pick list. With neither, the
      // player stays in the roster with champion 0.
      if (auto own = as_i64(member(player, "championId")); own && *own > 0) {
        champion = static_cast<int32_t>(*own);
      } else if (auto picked = selections.find(*puuid); picked != selections.end()) {
        champion = picked->second;
      }
      roster.push_back({team, *puuid, champion});
    }
  }
  if (roster.empty()) return std::nullopt;
  return roster;
}

}  // namespace sgp
