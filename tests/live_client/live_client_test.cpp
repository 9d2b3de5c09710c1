#include "live_client/live_client.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "fakes/fake_live_client.h"
#include "support/files.h"

using namespace std::chrono_literals;
using live_client::ActiveGame;

namespace {

std::optional<ActiveGame> game_of(const std::string& body) {
  auto data = live_client::parse_all_game_data(body);
  if (!data) return std::nullopt;
  return live_client::active_game_from(*data);
}

std::string read_fixture(const std::string& name) { return test_support::real_fixture("live-client-11.21/" + name); }

// Generous limits unless a test is about them, so a loaded machine does not fail it.
live_client::LiveClient client_for(const fakes::HttpsServer& server, base::Millis connect_timeout = 5s,
                                   base::Millis read_timeout = 5s) {
  live_client::LiveClientOptions o;
  o.base_url = server.url();
  o.connect_timeout = connect_timeout;
  o.read_timeout = read_timeout;
  auto made = live_client::LiveClient::create(o);
  EXPECT_TRUE(made.ok());
  return std::move(*made);
}

}  // namespace

TEST(LiveClientDocument, OwnEntryModeAndEnemies) {
  struct Case {
    const char* name;
    const char* body;
    std::optional<ActiveGame> want;
  } cases[] = {
      {"riotId matches the third entry",
       R"({"activePlayer":{"summonerName":"nobody","riotId":"Me#CN1"},
           "allPlayers":[{"summonerName":"a","championName":"Ahri","team":"ORDER"},
                         {"summonerName":"b","championName":"Zed","team":"CHAOS"},
                         {"summonerName":"c","riotId":"Me#CN1","championName":"Lux","team":"CHAOS"},
                         {"summonerName":"d","championName":"Jax","team":"ORDER"}],
           "gameData":{"gameMode":"KIWI"}})",
       ActiveGame{"Lux", "KIWI", {"Ahri", "Jax"}}},
      {"any name field may match any other",
       R"({"activePlayer":{"riotIdGameName":"Me"},
           "allPlayers":[{"summonerName":"x","championName":"Ahri","team":"ORDER"},
                         {"summonerName":"Me","championName":"Zed","team":"CHAOS"}]})",
       ActiveGame{"Zed", "UNKNOWN", {"Ahri"}}},
      {"empty names match nothing",
       R"({"activePlayer":{"summonerName":"","riotId":""},
           "allPlayers":[{"summonerName":"x","championName":"Ahri","team":"ORDER"},
                         {"summonerName":"","riotId":"","championName":"Zed","team":"CHAOS"}]})",
       ActiveGame{"Ahri", "UNKNOWN", {"Zed"}}},
      {"no match: the first entry",
       R"({"activePlayer":{"summonerName":"ghost"},
           "allPlayers":[{"summonerName":"a","championName":"Ahri","team":"CHAOS"},
                         {"summonerName":"b","championName":"Zed","team":"ORDER"}],
           "gameData":{"gameMode":""}})",
       ActiveGame{"Ahri", "", {"Zed"}}},
      {"gameData without mode",
       R"({"activePlayer":{},"allPlayers":[{"championName":"Ahri","team":"ORDER"}],"gameData":{"gameTime":3.5}})",
       ActiveGame{"Ahri", "UNKNOWN", {}}},
      {"entries without team are enemies; without champion left out",
       R"({"activePlayer":{"summonerName":"me"},
           "allPlayers":[{"summonerName":"me","championName":"Ahri","team":"ORDER"},
                         {"summonerName":"m8","championName":"Jax","team":"ORDER"},
                         {"summonerName":"e1","championName":"Zed"},
                         {"summonerName":"e2","team":"CHAOS"},
                         {"summonerName":"e3","championName":"Lux","team":null}]})",
       ActiveGame{"Ahri", "UNKNOWN", {"Zed", "Lux"}}},
      {"own entry without team: no enemies",
       R"({"activePlayer":{"summonerName":"me"},
           "allPlayers":[{"summonerName":"me","championName":"Ahri"},
                         {"summonerName":"e","championName":"Zed","team":"CHAOS"}]})",
       ActiveGame{"Ahri", "UNKNOWN", {}}},
      {"own entry without champion",
       R"({"activePlayer":{"summonerName":"me"},"allPlayers":[{"summonerName":"me","team":"ORDER"}]})",
       std::nullopt},
      {"empty player list", R"({"activePlayer":{"summonerName":"me"},"allPlayers":[]})", std::nullopt},
      {"no player list", R"({"activePlayer":{"summonerName":"me"}})", std::nullopt},
      {"no active player", R"({"allPlayers":[{"championName":"Ahri","team":"ORDER"}]})", std::nullopt},
      {"champion name as number",
       R"({"activePlayer":{},"allPlayers":[{"championName":"Ahri"},{"championName":12}]})", std::nullopt},
      {"mode as number", R"({"activePlayer":{},"allPlayers":[{"championName":"Ahri"}],"gameData":{"gameMode":1}})",
       std::nullopt},
      {"players not a list", R"({"activePlayer":{},"allPlayers":{"championName":"Ahri"}})", std::nullopt},
      {"trailing text", R"({"activePlayer":{},"allPlayers":[{"championName":"Ahri"}]} {})", std::nullopt},
      {"not JSON", "<html>", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(game_of(c.body), c.want) << c.name;
}

TEST(LiveClientDocument, RealCapturedReplies) {
  struct Case {
    const char* file;
    ActiveGame want;
  } cases[] = {
      {"allgamedata-ranked.json",
       ActiveGame{"Zyra", "CLASSIC", {"Renekton", "Viego", "Graves", "Miss Fortune", "Lux"}}},
      // A spectator's activePlayer holds only an error text: the first entry stands for the player.
      {"allgamedata-spectate.json",
       ActiveGame{"Nasus", "CLASSIC", {"Shyvana", "Teemo", "Akali", "Miss Fortune", "Rakan"}}},
      {"allgamedata-practice.json", ActiveGame{"Zyra", "PRACTICETOOL", {"Karthus"}}},
  };
  for (const auto& c : cases) {
    std::string body = read_fixture(c.file);
    ASSERT_FALSE(body.empty()) << c.file;
    EXPECT_EQ(game_of(body), c.want) << c.file;
  }
}

TEST(LiveClient, PollsTheGameOverHttps) {
  fakes::FakeLiveClient game;
  auto client = client_for(game.server());
  EXPECT_FALSE(client.poll_active_game());  // loading screen: 404
  game.set_all_game_data(fakes::real_live_client_reply("allgamedata-practice.json"));
  EXPECT_EQ(client.poll_active_game(), (ActiveGame{"Zyra", "PRACTICETOOL", {"Karthus"}}));
  auto requests = game.server().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].target, "/liveclientdata/allgamedata");
  EXPECT_EQ(requests[1].headers.count("Authorization"), 0u);
}

// Any local process can answer on the game's port: texts meant to start lines
// of their own in the log come out on one line, with every name still found.
TEST(LiveClient, TextsThatWouldBreakALineComeOutOnOne) {
  fakes::FakeLiveClient game;
  auto client = client_for(game.server());
  game.set_all_game_data(R"({"activePlayer":{"riotId":"Me\n#CN1"},
      "allPlayers":[{"riotId":"x","championName":"Zed","team":"ORDER"},
                    {"riotId":"Me\n#CN1","championName":"Ahri\n[1799999999] FORGED champion","team":"CHAOS"},
                    {"riotId":"y","championName":"Lux\r\n[1799999999] FORGED enemy\u2028","team":"ORDER"}],
      "gameData":{"gameMode":"KIWI\n[1799999999] FORGED\u0085mode\u0000"}})");
  EXPECT_EQ(client.poll_active_game(),
            (ActiveGame{"Ahri [1799999999] FORGED champion", "KIWI [1799999999] FORGED mode ",
                        {"Zed", "Lux  [1799999999] FORGED enemy "}}));
}

TEST(LiveClient, FailuresGiveNothing) {
  fakes::HttpsServer server;
  server.serve("/liveclientdata/allgamedata", 503, R"({"activePlayer":{},"allPlayers":[{"championName":"Ahri"}]})");
  auto client = client_for(server);
  EXPECT_FALSE(client.poll_active_game());

  live_client::LiveClientOptions refused;
  refused.base_url = "https://127.0.0.1:" + std::to_string(fakes::refused_port());
  refused.connect_timeout = 5s;
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(live_client::LiveClient::create(refused)->poll_active_game());
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);  // at once, not after the time-out
}

TEST(LiveClient, StalledGameHoldsTheCallerAboutTheReadTimeout) {
  fakes::HttpsServer server;
  server.set_silent(true);
  auto client = client_for(server, 500ms, 800ms);  // the game's own limits
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client.poll_active_game());
  auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, 750ms);
  EXPECT_LT(took, 3s);
}

TEST(LiveClient, DefaultsAddressTheGame) {
  live_client::LiveClientOptions o;
  EXPECT_EQ(o.base_url, "https://127.0.0.1:2999");
  EXPECT_EQ(o.connect_timeout, 500ms);
  EXPECT_EQ(o.read_timeout, 800ms);
}
