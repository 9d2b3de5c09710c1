#include "sgp/endpoints.h"

#include "sgp/history.h"

namespace sgp::endpoints {

std::string summoner_by_id(int64_t summoner_id) { return "/lol-summoner/v1/summoners/" + std::to_string(summoner_id); }

std::string summoner_by_puuid(std::string_view puuid) {
  return "/lol-summoner/v2/summoners/puuid/" + url_encode_component(puuid);
}

std::string ranked_stats(std::string_view puuid) {
  return "/lol-ranked/v1/ranked-stats/" + url_encode_component(puuid);
}

std::string match_history(std::string_view puuid) {
  return "/lol-match-history/v1/products/lol/" + url_encode_component(puuid) + "/matches?begIndex=0&endIndex=49";
}

std::string alias_lookup(std::string_view game_name, std::string_view tag_line) {
  return "/lol-summoner/v1/alias/lookup?gameName=" + url_encode_component(game_name) +
         "&tagLine=" + url_encode_component(tag_line);
}

std::string summoners_by_name(std::string_view name) {
  return "/lol-summoner/v1/summoners?name=" + url_encode_component(name);
}

std::string game_by_id(int64_t game_id) { return "/lol-match-history/v1/games/" + std::to_string(game_id); }

}  // namespace sgp::endpoints
