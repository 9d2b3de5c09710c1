#include "sgp/history.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace sgp {
namespace {

nlohmann::json read_real(const std::string& relative) {
  return nlohmann::json::parse(test_support::real_fixture(relative));
}

TEST(UrlEncodeComponent, Table) {
  struct Case {
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"召唤师#12 a", "%E5%8F%AC%E5%94%A4%E5%B8%88%2312%20a"},
      {"7508051a-17f9-59cb-9468-7ddfaf49d142", "7508051a-17f9-59cb-9468-7ddfaf49d142"},
      {"AZaz09-._~", "AZaz09-._~"},
      {"../x?y=1&z/", "..%2Fx%3Fy%3D1%26z%2F"},
      {"%", "%25"},
      {"", ""},
      {"\x01\xff", "%01%FF"},
  };
  for (const Case& c : cases) EXPECT_EQ(url_encode_component(c.text), c.expected) << c.text;
}

TEST(GatewayBaseUrl, EveryPlatformOfTheTableAndNoOther) {
  const GatewayHosts hosts{".first.example", ".second.example", 21019};
  struct Case {
    const char* platform;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"HN1", "https://hn1.first.example:21019"},     {"HN10", "https://hn10.first.example:21019"},
      {"BGP2", "https://bgp2.first.example:21019"},   {"TJ100", "https://tj100.second.example:21019"},
      {"TJ101", "https://tj101.second.example:21019"}, {"NJ100", "https://nj100.second.example:21019"},
      {"GZ100", "https://gz100.second.example:21019"}, {"CQ100", "https://cq100.second.example:21019"},
      {"hn10", std::nullopt},  // callers upper-case first
      {"HN2", std::nullopt},   {"TW2", std::nullopt}, {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(gateway_base_url(c.platform, hosts), c.expected) << c.platform;
}

TEST(ParseGatewayHistory, RealQueue2400Reply) {
  const nlohmann::json reply = read_real("2026-05-16-hn10/sgp/history-summary-q_2400.json");
  const std::string puuid = "c8d1ff83-b4a5-5768-bd7d-4cd4c1f7e9bc";
  const auto history = parse_gateway_history(reply, puuid);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 1u);
  const RawMatchRecord& r = history->front();
  EXPECT_EQ(r.name, "的黑晒被是面下");
  EXPECT_EQ(r.tag, "#67836");
  EXPECT_EQ(r.game_id, 8786879262);
  EXPECT_EQ(r.queue_id, 2400);
  EXPECT_EQ(r.game_creation, 1778860291493);
  EXPECT_EQ(r.team_id, 100);
  EXPECT_EQ(r.champion_id, 51);
  EXPECT_EQ(r.kills, 27);
  EXPECT_EQ(r.deaths, 17);
  EXPECT_EQ(r.assists, 20);
  EXPECT_TRUE(r.win);
  const auto& participants = reply["games"][0]["json"]["participants"];
  EXPECT_EQ(r.all_puuids.size(), participants.size());
  size_t same_team = 0;
  for (const auto& p : participants) same_team += p["teamId"] == 100;
  EXPECT_EQ(r.teammates.size(), same_team);
  EXPECT_NE(std::find(r.teammates.begin(), r.teammates.end(), puuid), r.teammates.end());
}

// A clone without a captured reply says which file it lacks, before any
// parser sees an empty text and reports "unexpected end of input".
TEST(RealFixtures, AMissingCaptureFailsWithItsFileName) {
  try {
    read_real("2026-05-16-hn10/sgp/history-summary-q_9999.json");
    FAIL() << "a missing capture was read";
  } catch (const std::runtime_error& error) {
    const std::string text = error.what();
    EXPECT_NE(text.find("tests/data/real/2026-05-16-hn10/sgp/history-summary-q_9999.json"), std::string::npos)
        << text;
  }
  EXPECT_FALSE(read_real("2026-05-16-hn10/sgp/history-summary-q_2400.json").empty());
}

TEST(ParseGatewayHistory, RealQueue450ReplyEveryParticipantFindsItsGame) {
  const nlohmann::json reply = read_real("2026-05-16-hn10/sgp/history-summary-q_450.json");
  for (const auto& element : reply["games"]) {
    for (const auto& p : element["json"]["participants"]) {
      const auto history = parse_gateway_history(reply, p["puuid"].get<std::string>());
      ASSERT_TRUE(history);
      ASSERT_FALSE(history->empty());
      EXPECT_EQ(history->front().queue_id, 450);
      EXPECT_EQ(history->front().champion_id, p["championId"].get<int>());
    }
  }
}

TEST(ParseGatewayHistory, ParticipantRules) {
  const auto reply = nlohmann::json::parse(R"({"games":[
    {"gameId":11,"queueId":2400,"gameCreation":5,"participants":[
      {"puuid":"me","teamId":100,"riotIdGameName":"","summonerName":"老名字","riotIdTagline":"","championId":12.0,
       "kills":1,"deaths":2,"assists":3,"win":"yes"},
      {"puuid":"mate","teamId":100},
      {"puuid":"noteam"},
      {"puuid":7,"teamId":100},
      {"puuid":"","teamId":100},
      {"puuid":"foe","teamId":200}]},
    {"json":{"gameId":12,"participants":[{"puuid":"ME","teamId":100}]}},
    {"json":{"gameId":13,"participants":[{"puuid":"me","teamId":200,"riotIdGameName":"新名","riotIdTagline":"42",
      "gameId":99,"kills":18446744073709551615}]}},
    {"gameId":14},
    {"json":{"gameId":15,"participants":{}}}
  ]})");
  const auto history = parse_gateway_history(reply, "me");
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 2u);
  const RawMatchRecord& first = (*history)[0];
  EXPECT_EQ(first.name, "老名字");
  EXPECT_EQ(first.tag, "");
  EXPECT_EQ(first.champion_id, 0);  // 12.0 is no integer
  EXPECT_FALSE(first.win);
  EXPECT_EQ(first.teammates, (std::vector<std::string>{"me", "mate", ""}));
  EXPECT_EQ(first.all_puuids, (std::vector<std::string>{"me", "mate", "noteam", "", "foe"}));
  const RawMatchRecord& second = (*history)[1];
  EXPECT_EQ(second.game_id, 13);
  EXPECT_EQ(second.name, "新名");
  EXPECT_EQ(second.tag, "#42");
  EXPECT_EQ(second.kills, 0);  // beyond the signed range
  EXPECT_EQ(second.team_id, 200);
}

TEST(ParseGatewayHistory, WithoutGamesArrayThereIsNoAnswer) {
  for (const char* text : {R"({})", R"({"games":{}})", R"([])", R"(null)"}) {
    EXPECT_FALSE(parse_gateway_history(nlohmann::json::parse(text), "me")) << text;
  }
  EXPECT_EQ(parse_gateway_history(nlohmann::json::parse(R"({"games":[]})"), "me"), History{});
}

TEST(ParseClientHistory, RealCurrentSummonerMatches) {
  const nlohmann::json reply = read_real("2026-05-16-hn10/lcu/current-summoner-matches.json");
  const auto history = parse_client_history(reply);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 50u);
  const auto& game = reply["games"]["games"][0];
  const RawMatchRecord& r = history->front();
  EXPECT_EQ(r.game_id, game["gameId"].get<int64_t>());
  EXPECT_EQ(r.queue_id, 2400);
  EXPECT_EQ(r.game_creation, game["gameCreation"].get<int64_t>());
  EXPECT_EQ(r.kills, 23);
  EXPECT_EQ(r.deaths, 16);
  EXPECT_EQ(r.assists, 44);
  EXPECT_TRUE(r.win);
  EXPECT_EQ(r.champion_id, game["participants"][0]["championId"].get<int>());
  EXPECT_TRUE(r.name.empty());
  EXPECT_TRUE(r.teammates.empty());
  EXPECT_TRUE(r.all_puuids.empty());
}

TEST(ParseClientHistory, GamesWithoutParticipantsAreSkipped) {
  const auto reply = nlohmann::json::parse(R"({"games":{"games":[
    {"gameId":1,"participants":[{"teamId":100,"championId":7,"stats":{"kills":1,"deaths":0,"assists":2,"win":true}}]},
    {"gameId":2,"participants":[]},
    {"gameId":3},
    {"gameId":4,"queueId":450,"participants":[{"teamId":200,"championId":8}]}]}})");
  const auto history = parse_client_history(reply);
  ASSERT_TRUE(history);
  ASSERT_EQ(history->size(), 2u);
  EXPECT_EQ((*history)[0].game_id, 1);
  EXPECT_TRUE((*history)[0].win);
  EXPECT_EQ((*history)[1].game_id, 4);
  EXPECT_EQ((*history)[1].team_id, 200);
  EXPECT_EQ((*history)[1].kills, 0);
  EXPECT_FALSE((*history)[1].win);
  for (const char* text : {R"({})", R"({"games":[]})", R"({"games":{"games":{}}})"}) {
    EXPECT_FALSE(parse_client_history(nlohmann::json::parse(text))) << text;
  }
}

TEST(ParseSpectatorRoster, TeamsSelectionsAndSkippedPlayers) {
  const auto reply = nlohmann::json::parse(R"({"game":{
    "playerChampionSelections":[{"puuid":"b2","championId":33},{"puuid":"b2","championId":34},
                                {"puuid":"r1","championId":0},{"puuid":"","championId":5}],
    "teamOne":[{"puuid":"b1","championId":11},{"puuid":"b2","championId":0},
               {"puuid":"00000000-0000-0000-0000-000000000000","championId":9},{"championId":3}],
    "teamTwo":[{"puuid":"r1"}]}})");
  const auto roster = parse_spectator_roster(reply);
  ASSERT_TRUE(roster);
  EXPECT_EQ(*roster, (std::vector<SpectatorPlayer>{{"blue", "b1", 11}, {"blue", "b2", 34}, {"red", "r1", 0}}));
}

TEST(ParseSpectatorRoster, UnwrappedRootAndEmptyRosters) {
  const auto unwrapped = parse_spectator_roster(nlohmann::json::parse(R"({"teamTwo":[{"puuid":"r9","championId":4}]})"));
  ASSERT_TRUE(unwrapped);
  EXPECT_EQ(*unwrapped, (std::vector<SpectatorPlayer>{{"red", "r9", 4}}));
  for (const char* text : {R"({})", R"({"game":{"teamOne":[],"teamTwo":{}}})",
                           R"({"teamOne":[{"puuid":"00000000-0000-0000-0000-000000000000"}]})", R"([1])"}) {
    EXPECT_FALSE(parse_spectator_roster(nlohmann::json::parse(text))) << text;
  }
}

}  // namespace
}  // namespace sgp
