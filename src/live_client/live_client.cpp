#include "live_client/live_client.h"

#include "base/one_line.h"

namespace live_client {

namespace {

using nlohmann::json;

// Optional text member: absent or null gives absent; another kind fails.
bool read_text(const json& object, const char* key, std::optional<std::string>& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

std::optional<ActivePlayer> read_active_player(const json& v) {
  if (!v.is_object()) return std::nullopt;
  ActivePlayer p;
  if (!read_text(v, "summonerName", p.summonerName) || !read_text(v, "riotId", p.riotId) ||
      !read_text(v, "riotIdGameName", p.riotIdGameName)) {
    return std::nullopt;
  }
  return p;
}

std::optional<PlayerItem> read_player(const json& v) {
  if (!v.is_object()) return std::nullopt;
  PlayerItem p;
  if (!read_text(v, "summonerName", p.summonerName) || !read_text(v, "riotId", p.riotId) ||
      !read_text(v, "riotIdGameName", p.riotIdGameName) || !read_text(v, "championName", p.championName) ||
      !read_text(v, "team", p.team)) {
    return std::nullopt;
  }
  return p;
}

template <class T, class Read>
bool read_member(const json& object, const char* key, std::optional<T>& out, Read read) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  auto value = read(*it);
  if (!value) return false;
  out = std::move(*value);
  return true;
}

std::optional<std::vector<PlayerItem>> read_players(const json& v) {
  if (!v.is_array()) return std::nullopt;
  std::vector<PlayerItem> players;
  for (const auto& element : v) {
    auto player = read_player(element);
    if (!player) return std::nullopt;
    players.push_back(std::move(*player));
  }
  return players;
}

std::optional<GameData> read_game_data(const json& v) {
  if (!v.is_object()) return std::nullopt;
  GameData g;
  if (!read_text(v, "gameMode", g.gameMode)) return std::nullopt;
  return g;
}

std::vector<std::string> names_of(const ActivePlayer& p) {
  std::vector<std::string> names;
  for (const auto* name : {&p.summonerName, &p.riotId, &p.riotIdGameName}) {
    if (*name && !(*name)->empty()) names.push_back(**name);
  }
  return names;
}

bool answers_to(const PlayerItem& entry, const std::vector<std::string>& names) {
  for (const auto* field : {&entry.summonerName, &entry.riotId, &entry.riotIdGameName}) {
    if (!*field) continue;
    for (const auto& name : names) {
      if (**field == name) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<AllGameData> read_all_game_data(const json& value) {
  if (!value.is_object()) return std::nullopt;
  AllGameData data;
  if (!read_member(value, "activePlayer", data.activePlayer, read_active_player) ||
      !read_member(value, "allPlayers", data.allPlayers, read_players) ||
      !read_member(value, "gameData", data.gameData, read_game_data)) {
    return std::nullopt;
  }
  return data;
}

std::optional<AllGameData> parse_all_game_data(std::string_view body) {
  auto value = json::parse(body.begin(), body.end(), nullptr, /*allow_exceptions=*/false);
  if (value.is_discarded()) return std::nullopt;
  return read_all_game_data(value);
}

std::optional<ActiveGame> active_game_from(const AllGameData& data) {
  if (!data.activePlayer || !data.allPlayers || data.allPlayers->empty()) return std::nullopt;
  const auto& players = *data.allPlayers;
  auto names = names_of(*data.activePlayer);
  const PlayerItem* own = &players.front();
  for (const auto& entry : players) {
    if (answers_to(entry, names)) {
      own = &entry;
      break;
    }
  }
  if (!own->championName) return std::nullopt;

  // Any local process can answer on the game's port: the texts handed on go
  // into log lines and status texts, so each is kept to one line.
  ActiveGame game;
  game.own_champion = base::one_line(*own->championName);
  game.game_mode = data.gameData && data.gameData->gameMode ? base::one_line(*data.gameData->gameMode) : "UNKNOWN";
  if (own->team) {
    for (const auto& entry : players) {
      if (&entry == own || !entry.championName) continue;
      if (!entry.team || *entry.team != *own->team) game.enemy_champions.push_back(base::one_line(*entry.championName));
    }
  }
  return game;
}

base::Result<LiveClient> LiveClient::create(LiveClientOptions options) {
  auto agent =
      platform::HttpAgent::create(platform::loopback_agent_options(options.connect_timeout, options.read_timeout));
  if (!agent) return base::err("初始化本地 TLS 连接器失败: " + agent.error());
  return LiveClient(std::move(options), std::move(*agent));
}

std::optional<ActiveGame> LiveClient::poll_active_game() const {
  auto response = agent_->get(options_.base_url + "/liveclientdata/allgamedata");
  if (!response.ok() || response.truncated) return std::nullopt;
  auto data = parse_all_game_data(response.body);
  if (!data) return std::nullopt;
  return active_game_from(*data);
}

}  // namespace live_client
