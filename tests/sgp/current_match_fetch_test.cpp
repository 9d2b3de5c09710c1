// The current-match fetch against the fake client API, gateway and game.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <nlohmann/json.hpp>

#include "fakes/fake_client_api.h"
#include "fakes/fake_gateway.h"
#include "fakes/fake_live_client.h"
#include "fakes/client_replies.h"
#include "lcu/lcu.h"
#include "matcher/database.h"
#include "recording_sleeper.h"
#include "sgp/current_match_roster.h"
#include "sgp/endpoints.h"
#include "sgp/fetcher.h"
#include "sgp/mmr_profile.h"

namespace sgp {
namespace {

using nlohmann::json;

constexpr const char* kGatewayHost = "hn10.gateway.test";
constexpr const char* kToken = "tok-77";

// Client API answers by target as JSON values.
class ReplyTable {
 public:
  explicit ReplyTable(fakes::HttpsServer& server) : table_(server) {}
  void set(const std::string& target, const json& body, int status = 200) { table_.set(target, body.dump(), status); }
  void set_text(const std::string& target, std::string body, int status = 200) {
    table_.set(target, std::move(body), status);
  }

 private:
  fakes::ClientReplies table_;
};

using testing::RecordingSleeper;

struct Game {
  int64_t id = 0;
  bool win = false;
  int64_t kills = 0, deaths = 0, assists = 0;
  int32_t champion = 1;
};

// "/lol-match-history/.../matches" answer with the player's own records.
json client_history(const std::vector<Game>& games) {
  json list = json::array();
  for (const Game& g : games) {
    list.push_back({{"gameId", g.id},
                    {"queueId", 2400},
                    {"gameCreation", 1'700'000'000'000 + g.id},
                    {"participants",
                     json::array({{{"teamId", 100},
                                   {"championId", g.champion},
                                   {"stats",
                                    {{"kills", g.kills}, {"deaths", g.deaths}, {"assists", g.assists}, {"win", g.win}}}}})}});
  }
  return {{"games", {{"games", list}}}};
}

json solo_rank(const char* tier, const char* division, int points, int games = 40) {
  return {{"queues", json::array({{{"queueType", "RANKED_SOLO_5x5"},
                                   {"tier", tier},
                                   {"division", division},
                                   {"leaguePoints", points},
                                   {"wins", games / 2},
                                   {"losses", games - games / 2}}})}};
}

std::vector<Game> games_of(int count, int wins, int64_t first_id = 100) {
  std::vector<Game> out;
  for (int i = 0; i < count; ++i) out.push_back({first_id + i, i < wins, 5, 2, 5, 1});
  return out;
}

matcher::AugmentDatabase champions() {
  matcher::AugmentDatabase db;
  db.champions["暗夜猎手"].id = 67;
  db.champions["暗夜猎手"].alias_en = "Vayne";
  db.champions["安妮"].id = 1;
  db.champions["安妮"].alias_en = "Annie";
  db.champions["盖伦"].id = 86;
  db.champions["盖伦"].alias_en = "Garen";
  return db;
}

struct Seat {
  Seat(std::string p, int32_t c = 0, std::string n = "", int64_t id = 0)
      : puuid(std::move(p)), champion(c), name(std::move(n)), summoner_id(id) {}
  std::string puuid;  // "" for an unknown player
  int32_t champion;
  std::string name;
  int64_t summoner_id;
};

json team(const std::vector<Seat>& seats) {
  json out = json::array();
  for (const Seat& s : seats) {
    json e = {{"championId", s.champion}, {"summonerId", s.summoner_id}};
    e["puuid"] = s.puuid.empty() ? std::string(kZeroPuuid) : s.puuid;
    if (!s.name.empty()) e["riotIdGameName"] = s.name;
    out.push_back(e);
  }
  return out;
}

std::vector<Seat> five(const std::string& prefix, int32_t champion = 1) {
  std::vector<Seat> out;
  for (int i = 0; i < 5; ++i) out.push_back({prefix + std::to_string(i), champion, prefix + "-name" + std::to_string(i)});
  return out;
}

class CurrentMatchFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    SgpFetcherOptions o;
    o.gateway_hosts = GatewayHosts{".gateway.test", ".gateway2.test", static_cast<uint16_t>(gateway.port())};
    o.extra_ca_file = ca.cert_file();
    o.gateway_pins = {{kGatewayHost, gateway.port(), "127.0.0.1"}};
    o.live_client_base = game.base_url();
    o.read_timeout = base::Millis(1500);
    o.profile_path = dir.path() / "data" / "mmr_profile.json";
    o.clock = &clock;
    o.sleeper = &sleeper;
    std::filesystem::create_directories(dir.path() / "data");
    lcu::LcuOptions lo;
    lo.lockfile_override = client.lockfile_dir().string();
    fakes::wait_until_serving(client.server());
    fakes::wait_until_serving(game.server());
    lcu = lcu::LcuClient::create(lo).value();
    fetcher = SgpFetcher::create(o);
  }

  std::filesystem::path profile_file() const { return dir.path() / "data" / "mmr_profile.json"; }

  void session(const std::string& phase, const json& game_data = json()) {
    json s = {{"phase", phase}};
    if (!game_data.is_null()) s["gameData"] = game_data;
    replies.set(endpoints::kGameflowSession, s);
  }
  void me(const std::string& puuid) { replies.set(endpoints::kCurrentSummoner, {{"puuid", puuid}}); }
  void gateway_access() {
    replies.set(endpoints::kLeagueSessionToken, kToken);
    replies.set(endpoints::kRsoAuthorization, {{"currentPlatformId", "HN10"}});
  }
  void history(const std::string& puuid, const std::vector<Game>& games) {
    replies.set(endpoints::match_history(puuid), client_history(games));
  }
  void rank(const std::string& puuid, const json& answer) { replies.set(endpoints::ranked_stats(puuid), answer); }
  void player(const std::string& puuid, const std::vector<Game>& games, const json& rank_answer = json::object()) {
    history(puuid, games);
    rank(puuid, rank_answer);
  }

  MatchContext context(bool with_creds = false) const {
    MatchContext c;
    c.phase = "InProgress";
    c.kind = RosterKind::Game;
    c.own_puuid = "b0";
    if (with_creds) c.creds = SgpCredentials{gateway.base_url(), kToken, "HN10"};
    return c;
  }

  std::optional<MatchPanelSnapshot> fetch(int* callbacks = nullptr, MatchPanelSnapshot* preliminary = nullptr) {
    return fetcher->fetch_current_match_progressive(*lcu, db, [&](MatchPanelSnapshot s) {
      if (callbacks) ++*callbacks;
      if (preliminary) *preliminary = std::move(s);
    });
  }

  size_t asked(const std::string& path) { return client.server().request_count(path); }

  fakes::TempDir dir;
  fakes::TestCa ca;
  fakes::FakeGateway gateway{ca, kGatewayHost};
  fakes::FakeClientApi client;
  fakes::FakeLiveClient game;
  ReplyTable replies{client.server()};
  base::ManualClock clock;
  RecordingSleeper sleeper;
  matcher::AugmentDatabase db = champions();
  std::shared_ptr<lcu::LcuClient> lcu;
  std::shared_ptr<SgpFetcher> fetcher;
};

TEST_F(CurrentMatchFetch, OutsideAMatchNothingMoreIsAsked) {
  EXPECT_FALSE(fetch());  // no session at all
  for (const json& s : {json{{"phase", "Lobby"}}, json{{"phase", "EndOfGame"}}, json{{"phase", "None"}},
                        json{{"gameData", json::object()}}, json{{"phase", 3}}, json{{"phase", "inprogress"}}}) {
    replies.set(endpoints::kGameflowSession, s);
    client.server().clear_requests();
    EXPECT_FALSE(fetch()) << s.dump();
    EXPECT_EQ(client.server().request_count(), 1u) << s.dump();
  }
  // A game phase without "gameData" and a champion select without a session end the fetch too.
  session("InProgress");
  EXPECT_FALSE(fetch());
  session("ChampSelect");
  EXPECT_FALSE(fetch());
  EXPECT_EQ(asked(endpoints::kChampSelectSession), 1u);
}

TEST_F(CurrentMatchFetch, SessionValuesReadOnce) {
  struct Case {
    json game_data;
    const char* queue_name;
    int64_t game_id;
  };
  const Case cases[] = {
      {json::object(), "沃林托维", 0},
      {{{"queue", {{"name", ""}}}, {"gameId", 77}}, "", 77},
      {{{"queue", {{"name", "海克斯大乱斗"}}}, {"gameId", 12.0}}, "海克斯大乱斗", 0},
      {{{"queue", {{"name", 5}}}, {"gameId", json::parse("18446744073709551615")}}, "沃林托维", 0},
      {{{"queue", "x"}, {"gameId", -4}}, "沃林托维", -4},
  };
  me("me-1");
  for (const Case& c : cases) {
    session("GameStart", c.game_data);
    auto read = read_match_session(*fetcher, *lcu);
    ASSERT_TRUE(read) << c.game_data.dump();
    EXPECT_EQ(read->context.queue_name, c.queue_name) << c.game_data.dump();
    EXPECT_EQ(read->context.game_id, c.game_id) << c.game_data.dump();
    EXPECT_EQ(read->context.own_puuid, "me-1");
    EXPECT_EQ(read->context.kind, RosterKind::Game);
    EXPECT_FALSE(read->context.creds);
  }
  gateway_access();
  auto read = read_match_session(*fetcher, *lcu);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->context.creds, (SgpCredentials{gateway.base_url(), kToken, "HN10"}));
}

struct RosterCase {
  const char* name;
  json game_data;
  bool creds;
  std::string spectator;                // gateway answer; empty: 404
  std::string live_list;                // "": the game answers 404
  std::vector<RawParticipant> roster;  // expected
  size_t spectator_requests, live_requests;
};

TEST_F(CurrentMatchFetch, GameRosterMerges) {
  replies.set(endpoints::summoner_by_id(12345), {{"puuid", "looked-up"}, {"displayName", "旧名"}, {"tagLine", "777"}});
  const std::vector<RosterCase> cases = {
      {"unknown first player becomes a placeholder",
       {{"teamOne", team({{"", 0, ""}})}},
       false, "", "", {{"unknown-blue-0", "", "", "blue", 0}}, 0, 1},
      {"a summoner id is looked up first",
       {{"teamOne", team({{"", 0, "", 12345}})}},
       false, "", "", {{"looked-up", "旧名", "#777", "blue", 0}}, 0, 1},
      {"own champion 0 takes the selection; a selection of 0 is listed but not mapped",
       {{"teamOne", team({{"p1", 0, "A"}, {"p2", 0, "B"}})},
        {"playerChampionSelections",
         json::array({{{"puuid", "p1"}, {"championId", 67}}, {{"puuid", "p2"}, {"championId", 0}},
                      {{"puuid", kZeroPuuid}, {"championId", 86}}})}},
       false, "", "", {{"p1", "A", "", "blue", 67}, {"p2", "B", "", "blue", 0}}, 0, 1},
      {"six on one team stay six; the selection goes red",
       {{"teamOne", team({{"a0", 1}, {"a1", 1}, {"a2", 1}, {"a3", 1}, {"a4", 1}, {"a5", 1}})},
        {"teamTwo", team(five("r"))},
        {"playerChampionSelections", json::array({{{"puuid", "new"}, {"championId", 9}}})}},
       false, "", "",
       {{"a0", "", "", "blue", 1}, {"a1", "", "", "blue", 1}, {"a2", "", "", "blue", 1}, {"a3", "", "", "blue", 1},
        {"a4", "", "", "blue", 1}, {"a5", "", "", "blue", 1}, {"r0", "r-name0", "", "red", 1},
        {"r1", "r-name1", "", "red", 1}, {"r2", "r-name2", "", "red", 1}, {"r3", "r-name3", "", "red", 1},
        {"r4", "r-name4", "", "red", 1}},
       0, 0},
      {"a selection fills the first placeholder of champion 0 or its own, whatever the team",
       {{"teamOne", team({{"b0", 1}, {"", 86}})},
        {"teamTwo", team({{"", 0}})},
        {"playerChampionSelections", json::array({{{"puuid", "sel"}, {"championId", 67}}})}},
       false, "", "",
       {{"b0", "", "", "blue", 1}, {"unknown-blue-1", "", "", "blue", 86}, {"sel", "", "", "red", 67}}, 0, 1},
      {"spectator entries fill their own team's placeholders, join short teams, drop the rest",
       {{"teamOne", team({{"b0", 1}, {"b1", 1}, {"b2", 1}, {"b3", 1}, {"b4", 1}})},
        {"teamTwo", team({{"", 0}, {"r1", 2}})}},
       true,
       json{{"teamOne", json::array({{{"puuid", "watched-blue"}, {"championId", 3}}})},
            {"teamTwo", json::array({{{"puuid", "r1"}, {"championId", 2}}, {{"puuid", "watched-r"}, {"championId", 5}},
                                     {{"puuid", "watched-r2"}, {"championId", 6}}})}}
           .dump(),
       "",
       {{"b0", "", "", "blue", 1}, {"b1", "", "", "blue", 1}, {"b2", "", "", "blue", 1}, {"b3", "", "", "blue", 1},
        {"b4", "", "", "blue", 1}, {"watched-r", "", "", "red", 5}, {"r1", "", "", "red", 2},
        {"watched-r2", "", "", "red", 6}},
       1, 1},
      {"full teams consult nobody",
       {{"teamOne", team(five("b"))}, {"teamTwo", team(five("r"))},
        {"playerChampionSelections", json::array({{{"puuid", "x"}, {"championId", 9}}})}},
       true, "", "", {}, 0, 0},
      {"one placeholder: selections and spectators, not the game",
       {{"teamOne", team({{"b0", 1}, {"b1", 1}, {"b2", 1}, {"b3", 1}, {"", 0}})}, {"teamTwo", team(five("r"))}},
       true, "", "", {}, 1, 0},
      {"the game's list: bots, nameless players, other teams, seated champions",
       {{"teamOne", team({{"b0", 67, "Me"}})}},
       false, "",
       json::array({{{"team", "ORDER"}, {"championName", "暗夜猎手"}, {"riotIdGameName", "dup"}},
                    {{"team", "NEUTRAL"}, {"championName", "安妮"}, {"riotIdGameName", "n"}},
                    {{"team", "ORDER"}, {"championName", "Annie"}, {"summonerName", "Annie"}},
                    {{"team", "CHAOS"}, {"championName", "盖伦"}},
                    {{"championName", "盖伦"}, {"riotIdGameName", "no team"}},
                    {{"team", "CHAOS"}, {"championName", "无名"}, {"riotIdGameName", ""}, {"summonerName", "人"}}})
           .dump(),
       {{"b0", "Me", "", "blue", 67}, {"unknown-live-blue-2", "Annie (匿名/人机)", "", "blue", 1},
        {"unknown-live-red-3", "匿名/人机", "", "red", 86}, {"unknown-live-red-5", "人", "", "red", 0}},
       0, 1},
  };
  for (const RosterCase& c : cases) {
    gateway.server().clear_requests();
    game.server().clear_requests();
    if (c.spectator.empty()) {
      gateway.script_spectator({{404, "{}"}});
    } else {
      gateway.script_spectator({{200, c.spectator}});
    }
    if (c.live_list.empty()) {
      game.set_player_list("{}", 404);
    } else {
      game.set_player_list(c.live_list);
    }
    const auto roster = build_game_roster(*fetcher, *lcu, db, c.game_data, context(c.creds));
    if (!c.roster.empty()) {
      EXPECT_EQ(roster, c.roster) << c.name;
    }
    EXPECT_EQ(gateway.server().request_count(), c.spectator_requests) << c.name;
    EXPECT_EQ(game.server().request_count("/liveclientdata/playerlist"), c.live_requests) << c.name;
  }
}

TEST_F(CurrentMatchFetch, ChampSelectRosterIsTheOwnTeam) {
  session("ChampSelect", {{"queue", {{"name", "海克斯大乱斗"}}}});
  me("p1");
  replies.set(endpoints::kChampSelectSession,
              {{"myTeam", json::array({{{"puuid", "p1"}, {"championId", 67}},
                                       {{"puuid", ""}, {"championId", 1}},
                                       {{"championId", 1}},
                                       {{"puuid", "p2"}, {"championId", 0}},
                                       {{"puuid", "p3"}, {"championId", 86}}})},
               {"theirTeam", json::array({{{"puuid", "enemy"}, {"championId", 1}}})}});
  replies.set(endpoints::summoner_by_puuid("p1"), {{"gameName", "Me"}, {"tagLine", "1"}});
  replies.set(endpoints::summoner_by_puuid("p3"), {{"gameName", ""}, {"displayName", "显示名"}, {"tagLine", ""}});
  for (const char* p : {"p1", "p2", "p3"}) player(p, games_of(2, 1));
  auto report = fetch();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->phase, "ChampSelect");
  EXPECT_EQ(report->queue_name, "海克斯大乱斗");
  EXPECT_TRUE(report->red_team.empty());
  ASSERT_EQ(report->blue_team.size(), 3u);
  EXPECT_EQ(report->blue_team[0].name, "Me");
  EXPECT_EQ(report->blue_team[0].tag, "#1");
  EXPECT_TRUE(report->blue_team[0].is_self);
  EXPECT_EQ(report->blue_team[1].name, "队友");  // look-up failed
  EXPECT_EQ(report->blue_team[1].tag, "");
  EXPECT_EQ(report->blue_team[2].name, "显示名");
  EXPECT_EQ(report->blue_team[2].champion_name, "Garen");
}

// Ten players of a full game, every one with a history and a rank.
class TenPlayers : public CurrentMatchFetch {
 protected:
  void SetUp() override {
    CurrentMatchFetch::SetUp();
    me("b0");
    session("InProgress", {{"gameId", 9001},
                           {"queue", {{"name", "海克斯大乱斗"}}},
                           {"teamOne", team(five("b", 67))},
                           {"teamTwo", team(five("r", 86))}});
    // Games of their own, so nobody looks like a party.
    int first_id = 1000;
    for (const std::string& p : all_puuids()) player(p, games_of(3, 2, first_id += 10), json::object());
  }
  std::vector<std::string> all_puuids() const {
    return {"b0", "b1", "b2", "b3", "b4", "r0", "r1", "r2", "r3", "r4"};
  }
  void cache_everyone(uint64_t stamp) {
    for (const std::string& p : all_puuids()) {
      fetcher->with_history_cache([&](auto& cache) { cache[p] = {stamp, History{RawMatchRecord{}}}; });
      fetcher->with_rank_cache([&](auto& cache) { cache[p] = RankSnapshot{}; });
    }
  }
};

TEST_F(TenPlayers, SevenMissesRunInThreeBatches) {
  cache_everyone(static_cast<uint64_t>(clock.unix_seconds()));
  fetcher->with_history_cache([](auto& cache) {
    for (const char* p : {"b0", "b2", "b4", "r0", "r1", "r2", "r4"}) cache.erase(p);
  });
  int callbacks = 0;
  auto report = fetch(&callbacks);
  ASSERT_TRUE(report);
  EXPECT_EQ(callbacks, 1);
  EXPECT_EQ(sleeper.sorted(), (std::vector<long long>{70, 70, 140, 140, 160, 160, 160}));
  EXPECT_EQ(asked("/lol-match-history/v1/products/lol/b1/matches"), 0u);
  EXPECT_EQ(asked("/lol-match-history/v1/products/lol/b2/matches"), 1u);
  // The rank itself still comes from the rank cache.
  EXPECT_EQ(asked("/lol-ranked/v1/ranked-stats/b2"), 0u);
}

TEST_F(TenPlayers, AllTenCachedSendsNothingPerPlayer) {
  cache_everyone(static_cast<uint64_t>(clock.unix_seconds()));
  client.server().clear_requests();
  int callbacks = 0;
  auto report = fetch(&callbacks);
  ASSERT_TRUE(report);
  EXPECT_EQ(callbacks, 0);
  EXPECT_TRUE(sleeper.sorted().empty());
  for (const auto& r : client.server().requests()) {
    EXPECT_FALSE(r.path.starts_with("/lol-match-history")) << r.path;
    EXPECT_FALSE(r.path.starts_with("/lol-ranked")) << r.path;
  }
  EXPECT_EQ(report->blue_team.size(), 5u);
  EXPECT_EQ(report->red_team.size(), 5u);
}

TEST_F(TenPlayers, CacheAges) {
  struct Case {
    const char* name;
    int64_t age;  // seconds; negative: a stamp in the future
    bool with_rank;
    bool refetched;
  };
  const Case cases[] = {
      {"89 s old is reused", 89, true, false},
      {"90 s old is fetched again", 90, true, true},
      {"a stamp in the future counts as now", -30, true, false},
      {"fresh history without a rank is a miss", 0, false, true},
  };
  for (const Case& c : cases) {
    fetcher->with_history_cache([&](auto& cache) { cache.clear(); });
    fetcher->with_rank_cache([&](auto& cache) { cache.clear(); });
    cache_everyone(static_cast<uint64_t>(clock.unix_seconds()));
    fetcher->with_history_cache(
        [&](auto& cache) { cache["b3"].stamp = static_cast<uint64_t>(clock.unix_seconds() - c.age); });
    if (!c.with_rank) fetcher->with_rank_cache([&](auto& cache) { cache.erase("b3"); });
    client.server().clear_requests();
    int callbacks = 0;
    ASSERT_TRUE(fetch(&callbacks)) << c.name;
    EXPECT_EQ(callbacks, c.refetched ? 1 : 0) << c.name;
    EXPECT_EQ(asked("/lol-match-history/v1/products/lol/b3/matches"), c.refetched ? 1u : 0u) << c.name;
    EXPECT_EQ(asked("/lol-ranked/v1/ranked-stats/b3"), c.refetched && !c.with_rank ? 1u : 0u) << c.name;
    if (c.refetched) {
      // Rewritten with this fetch's time.
      EXPECT_EQ(fetcher->with_history_cache([](auto& cache) { return cache.at("b3").stamp; }),
                static_cast<uint64_t>(clock.unix_seconds()))
          << c.name;
      EXPECT_EQ(fetcher->with_history_cache([&](auto& cache) { return cache.at("b3").history.size(); }), 3u) << c.name;
    }
  }
}

TEST_F(TenPlayers, EmptyAndMissingHistoriesAreNotCached) {
  gateway_access();
  gateway.script_history({{200, json{{"games", json::array()}}.dump()}});
  gateway.script_history_for("b1", {{404, "{}"}});  // refused: empty, no fallback
  gateway.script_history_for("b2", {{500, "{}"}});  // no answer: the client API
  replies.set_text(endpoints::match_history("b3"), "{}", 500);
  auto report = fetch();
  ASSERT_TRUE(report);
  EXPECT_EQ(asked("/lol-match-history/v1/products/lol/b1/matches"), 0u);
  EXPECT_EQ(asked("/lol-match-history/v1/products/lol/b2/matches"), 1u);
  EXPECT_EQ(fetcher->with_history_cache([&](auto& cache) { return cache.count("b1"); }), 0u);
  EXPECT_EQ(fetcher->with_history_cache([&](auto& cache) { return cache.count("b3"); }), 0u);
  EXPECT_EQ(fetcher->with_history_cache([&](auto& cache) { return cache.count("b2"); }), 1u);
  EXPECT_EQ(report->blue_team[1].games, 0u);
  EXPECT_EQ(report->blue_team[2].games, 3u);
  EXPECT_EQ(report->blue_team[3].games, 0u);
  EXPECT_TRUE(report->sgp_active);
}

TEST_F(TenPlayers, AFullHistoryCacheIsEmptiedBeforeTheNextWrite) {
  fetcher->with_history_cache([](auto& cache) {
    for (int i = 0; i < 401; ++i) cache["old" + std::to_string(i)] = {1, History{RawMatchRecord{}}};
  });
  cache_everyone(static_cast<uint64_t>(clock.unix_seconds()));  // 411 entries
  fetcher->with_history_cache([&](auto& cache) { cache.erase("r4"); });
  ASSERT_TRUE(fetch());
  EXPECT_EQ(fetcher->with_history_cache([](auto& cache) { return cache.size(); }), 1u);
  EXPECT_EQ(fetcher->with_history_cache([&](auto& cache) { return cache.count("r4"); }), 1u);
}

TEST_F(TenPlayers, PreliminaryThenFinalReport) {
  MatchPanelSnapshot preliminary;
  int callbacks = 0;
  auto report = fetch(&callbacks, &preliminary);
  ASSERT_TRUE(report);
  EXPECT_EQ(callbacks, 1);
  ASSERT_EQ(preliminary.blue_team.size(), 5u);
  ASSERT_EQ(preliminary.red_team.size(), 5u);
  EXPECT_EQ(preliminary.blue_team[0].streak_text, "加载中");
  EXPECT_EQ(preliminary.blue_team[0].champion_name, "Vayne");
  EXPECT_EQ(preliminary.phase, "InProgress");

  EXPECT_EQ(report->queue_name, "海克斯大乱斗");
  EXPECT_EQ(report->updated_at, static_cast<uint64_t>(clock.unix_seconds()));
  // No profile, no ranked player: the default prior.
  EXPECT_EQ(report->match_mmr, 1800u);
  EXPECT_EQ(report->self_mmr_samples, 0u);
  EXPECT_EQ(report->self_mmr_confidence, 45u);
  const PlayerReport& self = report->blue_team[0];
  EXPECT_TRUE(self.is_self);
  EXPECT_EQ(self.games, 3u);
  EXPECT_EQ(self.win_rate, 66.7f);
  EXPECT_EQ(self.kda, 5.0f);  // (15 + 15) / 6
  EXPECT_EQ(self.est_mmr, 1800u);
  EXPECT_EQ(report->self_mmr, 1800u);
  EXPECT_EQ(report->self_mmr_delta, 0);
  EXPECT_EQ(self.recent, (std::vector<uint8_t>{1, 1, 0}));
  EXPECT_EQ(self.matches.size(), 3u);
  EXPECT_EQ(self.name, "b-name0");
  // With four games or fewer nothing is stored.
  EXPECT_FALSE(std::filesystem::exists(profile_file()));
  EXPECT_EQ(report->red_team[4].team, "red");
}

TEST_F(TenPlayers, RanksAndEstimates) {
  rank("b1", solo_rank("GOLD", "II", 50));
  rank("r1", solo_rank("DIAMOND", "I", 10));
  player("r2", games_of(10, 10), solo_rank("SILVER", "IV", 0));
  auto report = fetch();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->self_mmr_samples, 3u);
  EXPECT_EQ(report->self_mmr_confidence, 69u);
  EXPECT_EQ(report->blue_team[1].solo_rank, "黄金 II 50");
  EXPECT_TRUE(report->blue_team[2].solo_rank.empty());
  EXPECT_GT(report->red_team[1].est_mmr, report->blue_team[1].est_mmr);
  EXPECT_EQ(report->red_team[2].games, 10u);
  EXPECT_EQ(report->red_team[2].streak_text, "10连胜");
  EXPECT_FALSE(report->red_team[2].horse_tier.empty());
  EXPECT_GT(report->blue_mmr, 0u);
  EXPECT_GT(report->red_mmr, 0u);
}

TEST_F(TenPlayers, ProfileLifecycleOnDisk) {
  player("b0", games_of(10, 10, 500));  // the local player: 5 games or more
  // Champion select creates the profile, with the session's game id.
  session("ChampSelect", {{"gameId", 0}});
  replies.set(endpoints::kChampSelectSession, {{"myTeam", json::array({{{"puuid", "b0"}, {"championId", 67}}})}});
  auto first = fetch();
  ASSERT_TRUE(first);
  // 10 wins of 10: wr 360 (clamped); KDA (50 + 50) / 20 = 5.
  const float created = (1800.0f + 360.0f) + 18.0f * (5.0f - 2.8f);
  auto stored = load_mmr_profiles(profile_file());
  ASSERT_EQ(stored.count("b0"), 1u);
  EXPECT_EQ(stored.at("b0"), (MmrProfileEntry{2, created, 1, 0}));
  EXPECT_EQ(first->self_mmr, 2200u);
  EXPECT_EQ(first->self_mmr_delta, 400);

  // A second fetch in the same champion select shows the stored value and saves nothing.
  fetcher->with_history_cache([&](auto& cache) { cache.clear(); });
  std::filesystem::remove(profile_file());
  ASSERT_TRUE(fetch());
  EXPECT_FALSE(std::filesystem::exists(profile_file()));
  save_mmr_profiles(fetcher->mmr_profiles(), profile_file());


  // In game with a new id: half way, saved.
  fetcher->with_history_cache([&](auto& cache) { cache.clear(); });
  session("InProgress", {{"gameId", 9001}, {"teamOne", team(five("b", 67))}, {"teamTwo", team(five("r", 86))}});
  rank("r1", solo_rank("DIAMOND", "I", 10));  // moves the match rating, so the new estimate differs
  auto second = fetch();
  ASSERT_TRUE(second);
  stored = load_mmr_profiles(profile_file());
  EXPECT_EQ(stored.at("b0").games_seen, 2u);
  EXPECT_EQ(stored.at("b0").last_game_id, 9001);
  EXPECT_NE(stored.at("b0").mmr, created);
  const std::string text_after_second = mmr_profiles_to_json(stored);

  // The same game again: the stored value, the file untouched.
  fetcher->with_history_cache([&](auto& cache) { cache.clear(); });
  std::filesystem::remove(profile_file());
  auto third = fetch();
  ASSERT_TRUE(third);
  EXPECT_FALSE(std::filesystem::exists(profile_file()));
  EXPECT_EQ(third->self_mmr, second->self_mmr);
  EXPECT_EQ(fetcher->mmr_profiles().at("b0").games_seen, 2u);
  EXPECT_EQ(mmr_profiles_to_json(fetcher->mmr_profiles()), text_after_second);
}

TEST_F(TenPlayers, NamesFromGamesSummonersOrChampions) {
  session("InProgress", {{"teamOne", team({{"b0", 67, "Me"}, {"nameless", 86}, {"", 1}, {"b3", 67, "x"}})},
                         {"teamTwo", team(five("r", 86))}});
  player("nameless", games_of(2, 1));
  game.set_player_list("{}", 404);
  auto report = fetch();
  ASSERT_TRUE(report);
  ASSERT_EQ(report->blue_team.size(), 4u);
  EXPECT_EQ(report->blue_team[1].name, "Garen");  // no name anywhere
  EXPECT_EQ(report->blue_team[2].puuid, "unknown-blue-2");
  EXPECT_EQ(report->blue_team[2].name, "Annie");
  EXPECT_EQ(asked("/lol-summoner/v2/summoners/puuid/nameless"), 1u);
  EXPECT_EQ(asked("/lol-summoner/v2/summoners/puuid/unknown-blue-2"), 1u);
  // A placeholder is never fetched.
  EXPECT_EQ(asked("/lol-match-history/v1/products/lol/unknown-blue-2/matches"), 0u);

  replies.set(endpoints::summoner_by_puuid("nameless"), {{"gameName", "找到了"}, {"tagLine", "42"}});
  fetcher->with_history_cache([&](auto& cache) { cache.clear(); });
  report = fetch();
  ASSERT_TRUE(report);
  EXPECT_EQ(report->blue_team[1].name, "找到了");
  EXPECT_EQ(report->blue_team[1].tag, "#42");
}

// The gateway's answer for one player: each game with the player and its teammates on team 100.
std::string gateway_history(const std::string& puuid, const std::vector<std::vector<std::string>>& teams,
                            int64_t first_id) {
  json games = json::array();
  for (const auto& mates : teams) {
    json participants = json::array();
    participants.push_back({{"puuid", puuid}, {"teamId", 100}, {"championId", 67}, {"kills", 3}, {"deaths", 3},
                            {"assists", 3}, {"win", true}, {"riotIdGameName", "网关名"}, {"riotIdTagline", "9"}});
    for (const std::string& m : mates) participants.push_back({{"puuid", m}, {"teamId", 100}});
    participants.push_back({{"puuid", "stranger"}, {"teamId", 200}});
    games.push_back({{"json", {{"gameId", first_id++}, {"queueId", 2400}, {"gameCreation", 1}, {"participants", participants}}}});
  }
  return json{{"games", games}}.dump();
}

TEST_F(TenPlayers, LastTeammatesLobbyAndParties) {
  gateway_access();
  gateway.script_history({{500, "{}"}});  // everyone else from the client API
  gateway.script_history_for("b0", {{200, gateway_history("b0", {{"b1", "r2"}}, 50)}});
  // b3 and b4 shared two games.
  player("b3", games_of(5, 3, 7000));
  player("b4", games_of(5, 2, 7000));
  replies.set(endpoints::kLobby, {{"members", json::array({{{"puuid", "b0"}}, {{"puuid", "b2"}}, {{"puuid", ""}}})}});
  auto report = fetch();
  ASSERT_TRUE(report);
  const auto& blue = report->blue_team;
  const auto& red = report->red_team;
  EXPECT_FALSE(blue[0].is_last_teammate);  // the local player, though in the set
  EXPECT_TRUE(blue[1].is_last_teammate);
  EXPECT_TRUE(red[2].is_last_teammate);
  EXPECT_FALSE(red[1].is_last_teammate);
  EXPECT_EQ(blue[0].party_label, "小队A");  // the lobby
  EXPECT_EQ(blue[2].party_label, "小队A");
  EXPECT_EQ(blue[3].party_label, "小队B");  // two shared games
  EXPECT_EQ(blue[4].party_label, "小队B");
  EXPECT_EQ(blue[1].party_label, "");
  EXPECT_EQ(report->blue_party_summary, "2黑 + 2黑");
  EXPECT_EQ(report->red_party_summary, "");
  EXPECT_EQ(blue[0].matches.size(), 1u);
  EXPECT_EQ(blue[0].matches[0].game_id, 50);
}

}  // namespace
}  // namespace sgp
