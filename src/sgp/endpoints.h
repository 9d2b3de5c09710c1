#pragma once
// The client API paths the match intelligence reads. Every id or name put
// into a path or query is percent-encoded, so a crafted id from a reply cannot
// change which path a request with the client's password reaches.

#include <cstdint>
#include <string>
#include <string_view>

namespace sgp::endpoints {

inline constexpr const char* kGameflowSession = "/lol-gameflow/v1/session";
inline constexpr const char* kGameflowPhase = "/lol-gameflow/v1/gameflow-phase";
inline constexpr const char* kCurrentSummoner = "/lol-summoner/v1/current-summoner";
inline constexpr const char* kChampSelectSession = "/lol-champ-select/v1/session";
inline constexpr const char* kLobby = "/lol-lobby/v2/lobby";
inline constexpr const char* kLeagueSessionToken = "/lol-league-session/v1/league-session-token";
inline constexpr const char* kRsoAuthorization = "/lol-rso-auth/v1/authorization";
inline constexpr const char* kRegionLocale = "/riotclient/region-locale";
inline constexpr const char* kItemsAsset = "/lol-game-data/assets/v1/items.json";
inline constexpr const char* kSummonerSpellsAsset = "/lol-game-data/assets/v1/summoner-spells.json";
inline constexpr const char* kAugmentsAsset = "/lol-game-data/assets/v1/cherry-augments.json";

std::string summoner_by_id(int64_t summoner_id);
std::string summoner_by_puuid(std::string_view puuid);
std::string ranked_stats(std::string_view puuid);
std::string match_history(std::string_view puuid);
std::string alias_lookup(std::string_view game_name, std::string_view tag_line);
std::string summoners_by_name(std::string_view name);
std::string game_by_id(int64_t game_id);

}  // namespace sgp::endpoints
