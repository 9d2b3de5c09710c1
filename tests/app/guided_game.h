#pragma once
// The captured ranked game with the player's own champion named as the
// Chinese client names it: the capture comes from an English client, and the
// sample data knows champions by their Chinese names, so only then does the
// game have a build guide for the HUD to show.

#include <string>

#include <nlohmann/json.hpp>

#include "fakes/fake_live_client.h"

namespace program {

inline std::string game_with_a_guide() {
  auto game = nlohmann::json::parse(fakes::real_live_client_reply("allgamedata-ranked.json"));
  const std::string self = game.at("activePlayer").at("summonerName");
  for (auto& player : game.at("allPlayers")) {
    if (player.at("summonerName") == self) player["championName"] = "黑暗之女";
  }
  return game.dump();
}

}  // namespace program
