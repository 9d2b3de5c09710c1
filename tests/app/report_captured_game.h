#pragma once
// The real captured queue-2400 game played again on a fake client API: its ten
// players with their champions, a game-flow phase to move through, each
// player's recent games derived from the captured client history, ranks for
// some players and none for others, and a premade pair on the blue team.
//
//   fakes::FakeClientApi client;
//   app::testing::CapturedGame game(client.server());
//   game.champ_select();   // then game.in_progress(), game.end_of_game()
//
// With gateway credentials (use_gateway) the histories come from the fake
// gateway instead, built from the captured gateway reply of the same game,
// and in game the client's session knows only the own team: the gateway's
// spectator roster names four of the other team and the game's player list
// the fifth.
//
// Every answer is served by path (HttpsServer::serve), replacing any earlier
// answer of that path, so the scene also takes over a client set up elsewhere.

#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fakes/https_server.h"
#include "sgp/endpoints.h"
#include "support/files.h"

namespace app::testing {

struct CapturedPlayer {
  std::string puuid;
  std::string name;
  std::string tag_line;
  int64_t summoner_id = 0;
  int32_t champion_id = 0;
  std::string team;  // "blue" or "red"
  size_t games = 0;  // in the history the scene serves (the gateway's with use_gateway)
  std::string champion_name;  // the captured gateway record's English name
  std::string solo_rank;  // the rank text the report must show ("" without rank)
};

class CapturedGame {
 public:
  static constexpr const char* kCapture = "2026-05-16-hn10";
  // The two blue players (by seat) who queued together: they share two earlier games.
  static constexpr size_t kPairSeats[2] = {0, 1};
  static constexpr const char* kQueueName = "沃林托维";
  // The gateway of the captured platform (HN10) and the client's token for it.
  static constexpr const char* kPlatform = "HN10";
  static constexpr const char* kGatewayHost = "hn10-k8s-sgp.lol.qq.com";
  static constexpr int kGatewayPort = 21019;
  static constexpr const char* kToken = "captured-game-session-token";
  // With use_gateway: the seat the spectator roster leaves out (red), found
  // only in the game's player list.
  static constexpr size_t kLiveOnlySeat = 9;

  explicit CapturedGame(fakes::HttpsServer& client) : client_(client) {
    const nlohmann::json manifest = captured("manifest.json");
    for (const auto& player : manifest.at("players")) {
      if (player.value("purpose", "").find("current summoner") != std::string::npos) self_puuid_ = player.at("puuid");
    }
    game_ = captured("lcu/game-q_2400.json");
    own_games_ = captured("lcu/current-summoner-matches.json");
    const auto& identities = game_.at("participantIdentities");
    const auto& participants = game_.at("participants");
    for (size_t i = 0; i < identities.size(); ++i) {
      const auto& who = identities[i].at("player");
      CapturedPlayer p;
      p.puuid = who.at("puuid");
      p.name = who.at("gameName");
      p.tag_line = who.at("tagLine");
      p.summoner_id = who.at("summonerId");
      p.champion_id = participants[i].at("championId");
      p.team = participants[i].at("teamId").get<int>() == 100 ? "blue" : "red";
      players_.push_back(std::move(p));
    }
    gateway_game_ = captured("sgp/history-summary-q_2400.json").at("games").at(0);
    for (const auto& record : gateway_game_.at("json").at("participants")) {
      for (auto& p : players_)
        if (p.puuid == record.at("puuid")) p.champion_name = record.at("championName");
    }
    if (players_.size() != 10 || self_puuid_.empty()) throw std::runtime_error("unexpected capture");
    serve_players();
    lobby();
  }

  const std::vector<CapturedPlayer>& players() const { return players_; }
  const CapturedPlayer& self() const { return *find(self_puuid_); }
  const CapturedPlayer* find(const std::string& puuid) const {
    for (const auto& p : players_)
      if (p.puuid == puuid) return &p;
    return nullptr;
  }
  int64_t game_id() const { return game_.at("gameId"); }

  // Gateway credentials on the client (the session token and the platform)
  // and every player's history on `gateway`, which must answer for
  // kGatewayHost with token kToken; the session in game hides the other team.
  // Call before the phase moves on.
  template <class Gateway>
  void use_gateway(Gateway& gateway) {
    serve(sgp::endpoints::kLeagueSessionToken, nlohmann::json(kToken).dump());
    serve(sgp::endpoints::kRsoAuthorization, nlohmann::json{{"currentPlatformId", kPlatform}}.dump());
    static const std::vector<size_t> kGatewayGames = {8, 4, 11, 2, 6, 10, 1, 13, 3, 5};
    for (size_t seat = 0; seat < players_.size(); ++seat) {
      CapturedPlayer& p = players_[seat];
      nlohmann::json games = nlohmann::json::array();
      for (size_t i = 0; i < kGatewayGames[seat]; ++i) games.push_back(gateway_game_for(seat, i));
      p.games = games.size();
      gateway.script_history_for(p.puuid, {{200, nlohmann::json{{"games", games}}.dump()}});
    }
    gateway.script_spectator({{200, spectator_roster().dump()}});
    enemy_hidden_ = true;
  }

  // The game's "/liveclientdata/playerlist": all ten, by champion name.
  nlohmann::json live_player_list() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& p : players_) {
      list.push_back({{"championName", p.champion_name}, {"team", p.team == "blue" ? "ORDER" : "CHAOS"},
                      {"riotIdGameName", p.name}, {"riotId", p.name + "#" + p.tag_line}, {"summonerName", p.name},
                      {"level", 18}, {"isBot", false}});
    }
    return list;
  }

  void lobby() { flow("Lobby", nlohmann::json::object()); }
  // Champion select: the session knows no teams yet; the own team is in the
  // champion-select session.
  void champ_select() {
    flow("ChampSelect", game_data(false));
    nlohmann::json my_team = nlohmann::json::array();
    int cell = 0;
    for (const auto& p : players_) {
      if (p.team != self().team) continue;
      my_team.push_back({{"cellId", cell++}, {"puuid", p.puuid}, {"summonerId", p.summoner_id},
                         {"championId", p.champion_id}, {"assignedPosition", ""}});
    }
    serve(sgp::endpoints::kChampSelectSession,
          nlohmann::json{{"myTeam", my_team}, {"benchEnabled", false}, {"benchChampions", nlohmann::json::array()},
                         {"localPlayerCellId", 0}, {"timer", {{"phase", "BAN_PICK"}}}}
              .dump());
  }
  // The game: both teams in the session, with the champions chosen.
  void in_progress() {
    flow("InProgress", game_data(true));
    serve(sgp::endpoints::kChampSelectSession, R"({"errorCode":"RPC_ERROR","httpStatus":404})", 404);
  }
  void end_of_game() { flow("EndOfGame", game_data(true)); }

 private:
  static nlohmann::json captured(const std::string& relative) {
    return nlohmann::json::parse(test_support::real_fixture(std::string(kCapture) + "/" + relative));
  }

  // The gateway's record of an earlier game of the player in `seat`: the
  // captured game under an id of its own, the player in the seat `seat + i`
  // held in it (so their games differ), everybody else a stranger, except
  // the pair's first two games, which both of them played on team 100.
  nlohmann::json gateway_game_for(size_t seat, size_t i) const {
    nlohmann::json g = gateway_game_;
    auto& game = g.at("json");
    const bool shared = (seat == kPairSeats[0] || seat == kPairSeats[1]) && i < 2;
    const int64_t id = game.at("gameId").get<int64_t>();
    game["gameId"] = id * 1000 + (shared ? 990 : 50 * static_cast<int64_t>(seat)) + static_cast<int64_t>(i);
    game["gameCreation"] = game.at("gameCreation").get<int64_t>() - static_cast<int64_t>(i + 1) * 3'600'000;
    auto& records = game.at("participants");
    const size_t held = shared ? seat : (seat + i) % records.size();
    for (size_t k = 0; k < records.size(); ++k) {
      auto& record = records[k];
      const bool partner = shared && k == kPairSeats[0] + kPairSeats[1] - seat;
      if (k == held) {
        record["puuid"] = players_[seat].puuid;
        record["riotIdGameName"] = players_[seat].name;
        record["riotIdTagline"] = players_[seat].tag_line;
      } else if (!partner) {
        record["puuid"] = "stranger-" + std::to_string(game.at("gameId").get<int64_t>()) + "-" + std::to_string(k);
      }
    }
    g.at("metadata")["participants"] = nlohmann::json::array();
    for (const auto& record : records) g.at("metadata")["participants"].push_back(record.at("puuid"));
    return g;
  }

  // The gateway's spectator answer for the local player: both teams, but
  // without the seat only the player list knows.
  nlohmann::json spectator_roster() const {
    nlohmann::json one = nlohmann::json::array(), two = nlohmann::json::array();
    for (size_t seat = 0; seat < players_.size(); ++seat) {
      if (seat == kLiveOnlySeat) continue;
      const auto& p = players_[seat];
      (p.team == "blue" ? one : two).push_back({{"puuid", p.puuid}, {"championId", p.champion_id}});
    }
    return {{"game", {{"id", game_id()}, {"teamOne", one}, {"teamTwo", two}}}};
  }

  void flow(const std::string& phase, nlohmann::json data) {
    nlohmann::json session = {{"phase", phase}};
    if (!data.empty()) session["gameData"] = std::move(data);
    serve(sgp::endpoints::kGameflowSession, session.dump());
    serve(sgp::endpoints::kGameflowPhase, nlohmann::json(phase).dump());
  }

  // Answers GET of the target's path (the query is not looked at).
  void serve(const std::string& target, std::string body, int status = 200) {
    client_.serve(target.substr(0, target.find('?')), status, std::move(body));
  }

  nlohmann::json game_data(bool with_teams) const {
    nlohmann::json one = nlohmann::json::array(), two = nlohmann::json::array(), picks = nlohmann::json::array();
    for (const auto& p : players_) {
      (p.team == "blue" ? one : two)
          .push_back({{"puuid", p.puuid}, {"summonerId", p.summoner_id}, {"championId", p.champion_id},
                      {"riotIdGameName", p.name}, {"riotIdTagline", p.tag_line}});
      picks.push_back({{"puuid", p.puuid}, {"championId", p.champion_id}});
    }
    nlohmann::json data = {{"gameId", game_id()}, {"queue", {{"id", 2400}, {"name", kQueueName}}}};
    if (with_teams && enemy_hidden_) {
      // The client knows the own team and its picks only.
      picks = nlohmann::json::array();
      for (const auto& p : players_)
        if (p.team == self().team) picks.push_back({{"puuid", p.puuid}, {"championId", p.champion_id}});
      (self().team == "blue" ? two : one) = nlohmann::json::array();
    }
    data["teamOne"] = with_teams ? one : nlohmann::json::array();
    data["teamTwo"] = with_teams ? two : nlohmann::json::array();
    data["playerChampionSelections"] = with_teams ? picks : nlohmann::json::array();
    return data;
  }

  // Each player's history: the local player's is the captured list as it is;
  // every other player's is a slice of it rewritten for that player, with
  // game ids of its own (so no two players seem to have played together),
  // except the pair's first two games, which both of them played on one team.
  void serve_players() {
    // Games of each seat; seat 4, the local player, has the whole captured list.
    static const std::vector<size_t> kGames = {12, 7, 20, 3, 0, 9, 15, 1, 20, 5};
    // Tier, division and points for the players with a solo rank.
    static const std::map<size_t, std::tuple<const char*, const char*, int, const char*>> kRanks = {
        {0, {"GOLD", "II", 45, "黄金 II 45"}},
        {2, {"PLATINUM", "IV", 12, "铂金 IV 12"}},
        {5, {"SILVER", "I", 88, "白银 I 88"}},
        {6, {"DIAMOND", "III", 0, "钻石 III 0"}},
        {8, {"MASTER", "I", 150, "大师 150"}}};
    const auto& captured_games = own_games_.at("games").at("games");
    for (size_t seat = 0; seat < players_.size(); ++seat) {
      CapturedPlayer& p = players_[seat];
      nlohmann::json list = nlohmann::json::array();
      if (p.puuid == self_puuid_) {
        list = captured_games;
      } else {
        for (size_t i = 0; i < kGames[seat]; ++i) {
          const bool shared = (seat == kPairSeats[0] || seat == kPairSeats[1]) && i < 2;
          nlohmann::json g = captured_games.at((shared ? i + 1 : seat * 5 + i + 3) % captured_games.size());
          g["gameId"] = g.at("gameId").get<int64_t>() * 10 + (shared ? 0 : static_cast<int64_t>(seat) + 1);
          auto& who = g.at("participantIdentities").at(0).at("player");
          who["puuid"] = p.puuid;
          who["gameName"] = p.name;
          who["tagLine"] = p.tag_line;
          who["summonerId"] = p.summoner_id;
          if (shared) g.at("participants").at(0)["teamId"] = 100;
          list.push_back(std::move(g));
        }
      }
      p.games = list.size();
      nlohmann::json reply = own_games_;
      reply["games"]["games"] = list;
      reply["games"]["gameCount"] = list.size();
      serve(sgp::endpoints::match_history(p.puuid), reply.dump());

      nlohmann::json queues = nlohmann::json::array();
      if (auto rank = kRanks.find(seat); rank != kRanks.end()) {
        const auto& [tier, division, points, text] = rank->second;
        queues.push_back({{"queueType", "RANKED_SOLO_5x5"}, {"tier", tier}, {"division", division},
                          {"leaguePoints", points}, {"wins", 30}, {"losses", 28}});
        p.solo_rank = text;
      }
      serve(sgp::endpoints::ranked_stats(p.puuid), nlohmann::json{{"queues", queues}}.dump());
      serve(sgp::endpoints::summoner_by_puuid(p.puuid),
            nlohmann::json{{"puuid", p.puuid}, {"gameName", p.name}, {"tagLine", p.tag_line},
                                  {"summonerId", p.summoner_id}, {"displayName", p.name}}
                .dump());
      if (p.puuid == self_puuid_) {
        serve(sgp::endpoints::kCurrentSummoner,
              nlohmann::json{{"puuid", p.puuid}, {"gameName", p.name}, {"tagLine", p.tag_line},
                                    {"summonerId", p.summoner_id}, {"displayName", p.name}}
                  .dump());
      }
    }
  }

  fakes::HttpsServer& client_;
  std::string self_puuid_;
  nlohmann::json game_;
  nlohmann::json own_games_;
  nlohmann::json gateway_game_;  // the captured gateway record of the same game
  bool enemy_hidden_ = false;
  std::vector<CapturedPlayer> players_;
};

}  // namespace app::testing
