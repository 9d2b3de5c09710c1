#pragma once
// The game's Live Client Data API (https://127.0.0.1:2999, self-signed, no
// authentication): the player's champion, the game mode and the enemies.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/clock.h"
#include "base/result.h"
#include "platform/http_agent.h"

namespace live_client {

struct ActivePlayer {
  std::optional<std::string> summonerName;
  std::optional<std::string> riotId;
  std::optional<std::string> riotIdGameName;
};

struct PlayerItem {
  std::optional<std::string> summonerName;
  std::optional<std::string> riotId;
  std::optional<std::string> riotIdGameName;
  std::optional<std::string> championName;
  std::optional<std::string> team;
};

struct GameData {
  std::optional<std::string> gameMode;
};

struct AllGameData {
  std::optional<ActivePlayer> activePlayer;
  std::optional<std::vector<PlayerItem>> allPlayers;
  std::optional<GameData> gameData;
};

struct ActiveGame {
  std::string own_champion;
  std::string game_mode;
  std::vector<std::string> enemy_champions;
  bool operator==(const ActiveGame&) const = default;
};

// Absent when the body is not one JSON document of that shape (a listed key
// holding another kind of value included).
std::optional<AllGameData> parse_all_game_data(std::string_view body);
std::optional<AllGameData> read_all_game_data(const nlohmann::json& value);

// Absent without an active player, without players, or when the own entry has
// no champion name. The texts of the result are each on one line
// (base::one_line), whatever the document held.
std::optional<ActiveGame> active_game_from(const AllGameData& data);

struct LiveClientOptions {
  std::string base_url = "https://127.0.0.1:2999";
  base::Millis connect_timeout{500};
  base::Millis read_timeout{800};
};

class LiveClient {
 public:
  // The only error is "初始化本地 TLS 连接器失败: {}" with the TLS layer's text.
  static base::Result<LiveClient> create(LiveClientOptions options = {});

  std::optional<ActiveGame> poll_active_game() const;

 private:
  LiveClient(LiveClientOptions options, std::shared_ptr<platform::HttpAgent> agent)
      : options_(std::move(options)), agent_(std::move(agent)) {}

  LiveClientOptions options_;
  std::shared_ptr<platform::HttpAgent> agent_;
};

}  // namespace live_client
