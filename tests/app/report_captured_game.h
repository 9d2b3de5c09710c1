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
  size_t games = 0;  // in the history the scene serves
  std::string solo_rank;  // the rank text the report must show ("" without rank)
};

class CapturedGame {
 public:
  static constexpr const char* kCapture = "2026-05-16-hn10";
  // The two blue players (by seat) who queued together: they share two earlier games.
  static constexpr size_t kPairSeats[2] = {0, 1};
  static constexpr const char* kQueueName = "沃林托维";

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
    const std::string text = test_support::real_fixture(std::string(kCapture) + "/" + relative);
    if (text.empty()) throw std::runtime_error("missing capture " + relative);
    return nlohmann::json::parse(text);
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
  std::vector<CapturedPlayer> players_;
};

}  // namespace app::testing
