// The player search against the fake client API and the fake gateway.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/numeric.h"
#include "client_fixture.h"
#include "sgp/endpoints.h"
#include "sgp/player_search.h"
#include "sgp/rank.h"

namespace sgp {
namespace {

using nlohmann::json;
using testing::ClientFixture;
using testing::read_real;

// The recorded answers have to contain this id: the lookup finds the player's own row in them, and
// the side, champion and KDA checked below come from that row.
constexpr const char* kKonata = "e51ec234-db07-587a-95e9-771145a7b620";
// Needs 64 bits, as the value is above 4294967295. It is the newest entry of the recorded history
// and also the one game whose detail record is served.
constexpr int64_t kKonataFirstGame = 8786879262;

// Wins and losses always add up to games, also for an odd count: 7 gives 3 and 4. The default of
// 30 is past the 15 games at which a current rank gets its full weight, while 6 games give half
// weight.
std::string ranked(const char* tier, const char* division, int points, int games = 30) {
  // nlohmann turns a brace list of pairs that start with a string into an object. The additional
  // braces around the queue object are what make "queues" an array with one entry.
  return json{{"queues",
               {{{"queueType", "RANKED_SOLO_5x5"},
                 {"tier", tier},
                 {"division", division},
                 {"leaguePoints", points},
                 {"wins", games / 2},
                 {"losses", games - games / 2}}}}}
      .dump();
}

// A client match-history answer: one game per queue id, newest first.
std::string client_history(const std::vector<std::pair<int64_t, int64_t>>& games) {
  // Started as an explicit array so that an empty list of games is written as [] and not as null.
  json list = json::array();
  for (const auto& [game_id, queue] : games) {
    list.push_back({{"gameId", game_id},
                    {"queueId", queue},
                    {"participants",
                     {{{"championId", 51}, {"stats", {{"kills", 1}, {"deaths", 1}, {"assists", 1}, {"win", true}}}}}}});
  }
  // The list sits two levels deep, under games.games. The participants carry no player ids, so a
  // history built here yields no co-players by itself and sends the lookup to the game records.
  return json{{"games", {{"games", list}}}}.dump();
}

// A client game record naming `count` participants "{prefix}{i}".
std::string game_record(const std::string& prefix, int count) {
  json identities = json::array();
  // Participant ids start at 1 but the names start at 0: prefix "a" and count 3 give a0, a1 and
  // a2. Two records built with the same prefix therefore share players, which is how a test makes
  // a premade group.
  for (int i = 0; i < count; ++i)
    identities.push_back({{"participantId", i + 1}, {"player", {{"puuid", prefix + std::to_string(i)}}}});
  // With no participants there are no teams or results in the record, so co-players can come from
  // the identities alone.
  return json{{"participantIdentities", identities}, {"participants", json::array()}}.dump();
}

class PlayerSearchTest : public ClientFixture {
 protected:
  void SetUp() override {
    // googletest runs just the most derived SetUp, so the fixture's own set-up has to be called
    // from here.
    ClientFixture::SetUp();
    matcher::ChampionStats hero;
    hero.id = 893;
    hero.alias_en = "Aurora";
    // The map key is the Chinese name, while the reports are expected to show alias_en, "Aurora",
    // for champion 893.
    db.champions["双界灵兔"] = hero;
  }

  base::Result<PlayerReport> search(std::string_view query) { return fetcher->lookup_player_by_riot_id(*lcu, db, query); }

  std::vector<std::string> account_requests() { return client_targets_under("/lol-summoner/"); }
  // The prefix ends in games/ so that it counts reads of single games and leaves out the history
  // list, which lives under products/.
  std::size_t game_requests() { return client_targets_under("/lol-match-history/v1/games/").size(); }
  std::size_t rank_requests() { return client_targets_under("/lol-ranked/").size(); }
};

TEST_F(PlayerSearchTest, Queries) {
  const std::string me = "/lol-summoner/v1/current-summoner";
  // These two are built with the program's own endpoint functions. Other cases spell their targets
  // out, with %20, %26 and %2F, so that the encoding itself is pinned too.
  const std::string alias_jia = endpoints::alias_lookup("甲", "123");
  const std::string old_jia = endpoints::summoners_by_name("甲#123");
  struct Case {
    const char* name;
    const char* query;
    std::vector<std::pair<std::string, std::string>> answers;
    // The full list of account requests in order, so a needless second request fails the case as
    // well as a wrong one.
    std::vector<std::string> requests;
    std::string puuid, player_name, tag;  // or the error in player_name when puuid is empty
  };
  // A value of the wrong type counts as absent: displayName 7 gives the fallback name and puuid 5
  // the error. When the alias look-up fails for "甲 # 123", the old-style look-up asks for the
  // trimmed "甲#123". Its answer has no name, so the report shows the typed part before the sign,
  // "甲 " with its blank.
  const Case cases[] = {
      {"empty: the logged-in account", "", {{me, R"({"puuid":"me","gameName":"我","tagLine":"1"})"}}, {me},
       "me", "我", "#1"},
      {"self word, blanks around", "  __SELF__ ", {{me, R"({"puuid":"me","gameName":"我","tagLine":"1"})"}}, {me},
       "me", "我", "#1"},
      {"self: display name without tag", "__SELF__",
       {{me, R"({"puuid":"me","gameName":"","displayName":"旧名","tagLine":""})"}}, {me}, "me", "旧名", ""},
      {"self: no name at all", "", {{me, R"({"puuid":"me","displayName":7})"}}, {me}, "me", "我自己", ""},
      {"self: no answer", "", {}, {me}, "", "未能读取当前登录账号（请确认游戏客户端已启动且助手以管理员运行）", ""},
      {"self: empty puuid", "", {{me, R"({"puuid":""})"}}, {me}, "", "无法获取当前账号 PUUID", ""},
      {"lower-case self word is a name", "__self__",
       {{endpoints::summoners_by_name("__self__"), R"({"puuid":"p","displayName":"__self__"})"}},
       {"/lol-summoner/v1/summoners?name=__self__"}, "p", "__self__", ""},
      {"old-style name, encoded", "a b&c",
       {{"/lol-summoner/v1/summoners?name=a%20b%26c", R"({"puuid":"p"})"}},
       {"/lol-summoner/v1/summoners?name=a%20b%26c"}, "p", "a b&c", ""},
      {"riot id with a full-width sign", "甲＃123",
       {{alias_jia, R"({"puuid":"p","gameName":"甲","tagLine":"123"})"}}, {alias_jia}, "p", "甲", "#123"},
      {"blanks around the sign are dropped", " 甲 # 123 ",
       {{alias_jia, R"({"puuid":"p","gameName":"甲","tagLine":"123"})"}}, {alias_jia}, "p", "甲", "#123"},
      {"alias fails, old-style name of name#tag", "甲 # 123",
       {{old_jia, R"({"puuid":"p"})"}}, {alias_jia, old_jia}, "p", "甲 ", "#123"},
      {"encoded alias parts", "a b#1/2",
       {{"/lol-summoner/v1/alias/lookup?gameName=a%20b&tagLine=1%2F2", R"({"puuid":"p","gameName":"a b"})"}},
       {"/lol-summoner/v1/alias/lookup?gameName=a%20b&tagLine=1%2F2"}, "p", "a b", "#1/2"},
      {"nobody", "甲#123", {}, {alias_jia, old_jia}, "",
       "未找到玩家「甲#123」（请核对名字与 #编号，或确认客户端已登录）", ""},
      {"nobody by old-style name", "老名字", {}, {endpoints::summoners_by_name("老名字")}, "",
       "未找到玩家「老名字」（请核对名字与 #编号，或确认客户端已登录）", ""},
      {"found without puuid", "老名字", {{endpoints::summoners_by_name("老名字"), R"({"puuid":5})"}},
       {endpoints::summoners_by_name("老名字")}, "", "找到了玩家「老名字」，但未返回有效 PUUID", ""},
      {"full-width sign in the error text too", "甲＃123", {{alias_jia, R"({"gameName":"甲"})"}}, {alias_jia}, "",
       "找到了玩家「甲#123」，但未返回有效 PUUID", ""},
  };
  for (const Case& c : cases) {
    // Answers of the case before must go, or "self: no answer" would still find a current
    // summoner.
    replies.clear();
    // The request log builds up over the test, and the comparison below expects this case's
    // requests alone.
    client.server().clear_requests();
    for (const auto& [target, body] : c.answers) replies.set(target, body);
    auto report = search(c.query);
    EXPECT_EQ(account_requests(), c.requests) << c.name;
    if (c.puuid.empty()) {
      // An assertion and not an expectation, because error() is read next and has a meaning only
      // for a failed result.
      ASSERT_FALSE(report.ok()) << c.name;
      EXPECT_EQ(report.error(), c.player_name) << c.name;
      continue;
    }
    ASSERT_TRUE(report.ok()) << c.name << ": " << report.error();
    EXPECT_EQ(report->puuid, c.puuid) << c.name;
    EXPECT_EQ(report->name, c.player_name) << c.name;
    EXPECT_EQ(report->tag, c.tag) << c.name;
  }
}

TEST_F(PlayerSearchTest, AnIncompleteRiotIdSendsNoRequest) {
  for (const char* query : {"#12345", "召唤师#", "#", " ＃ ", "召唤师 #  ", "\u3000＃1"}) {
    client.server().clear_requests();
    auto report = search(query);
    ASSERT_FALSE(report.ok()) << query;
    EXPECT_EQ(report.error(), "请输入完整的「游戏名#编号」，例如：召唤师名称#12345") << query;
    // Counts requests of all kinds to the fake client, not just the account ones: the query is
    // turned down before anything is sent.
    EXPECT_EQ(client.server().request_count(), 0u) << query;
  }
}

TEST_F(PlayerSearchTest, TheRealClientHistoryEndToEnd) {
  // No gateway token: the client API's history, whose records list no other
  // players, so the first five games are read in detail for co-players.
  replies.set("/lol-summoner/v1/current-summoner",
              json{{"puuid", kKonata}, {"gameName", "Konata"}, {"tagLine", "31459"}}.dump());
  replies.set(endpoints::match_history(kKonata), read_real("lcu/current-summoner-matches.json"));
  replies.set(endpoints::game_by_id(kKonataFirstGame), read_real("lcu/game-q_2400.json"));
  replies.set(endpoints::ranked_stats(kKonata), ranked("PLATINUM", "II", 40));
  // Four of the nine others of that game have a rank.
  const std::vector<std::pair<const char*, std::string>> co_ranks = {
      {"c8d1ff83-b4a5-5768-bd7d-4cd4c1f7e9bc", ranked("GOLD", "I", 10)},
      {"dc52aaa2-0d33-5f4c-a797-6e5fb8065e14", ranked("EMERALD", "IV", 0, 6)},
      {"873c82a5-decd-5f22-9736-fea279075137", ranked("SILVER", "II", 70)},
      {"cd69ca1a-09ca-5d53-b729-965cad50d8b4", ranked("DIAMOND", "III", 20)},
  };
  // The other five players get no answer to their rank request. They still count as look-ups but
  // add no sample.
  for (const auto& [puuid, body] : co_ranks) replies.set(endpoints::ranked_stats(puuid), body);

  auto report = search("");
  ASSERT_TRUE(report.ok()) << report.error();
  EXPECT_EQ(report->name, "Konata");
  EXPECT_EQ(report->tag, "#31459");
  EXPECT_EQ(report->team, "blue");
  // A searched row is not marked as self, even though the empty query looked up the logged-in
  // account.
  EXPECT_FALSE(report->is_self);
  // 50 games of queue 2400: 30 wins, 590 / 513 / 1485.
  EXPECT_EQ(report->games, 50u);
  // 30 wins of 50 games.
  EXPECT_EQ(report->win_rate, 60.0f);
  // (590 + 1485) / 513 = 4.0448, which the report rounds to two decimals.
  EXPECT_EQ(report->kda, 4.04f);
  // Newest first and cut to six games. The four leading wins before the first loss are the streak
  // in the next check.
  EXPECT_EQ(report->recent, (std::vector<uint8_t>{1, 1, 1, 1, 0, 1}));
  EXPECT_EQ(report->streak_text, "4连胜");
  // The list of matches stops at 20, while the win rate and KDA above are taken over all 50 games.
  EXPECT_EQ(report->matches.size(), 20u);
  EXPECT_EQ(report->matches[0].game_id, kKonataFirstGame);
  EXPECT_EQ(report->champion_id, 893);
  EXPECT_EQ(report->champion_name, "Aurora");
  EXPECT_FALSE(report->solo_rank.empty());

  // Five games read for co-players (four of them unknown to the client), then
  // one rank look-up each for the player and the nine others.
  EXPECT_EQ(game_requests(), 5u);
  EXPECT_EQ(rank_requests(), 10u);

  EstimateInputs expected;
  expected.games = 50;
  expected.wins = 30;
  // The ratio goes in unrounded here, unlike the 4.04 that the report shows.
  expected.kda = 2075.0f / 513.0f;
  const auto own = rank_snapshot_from_ranked_stats(json::parse(ranked("PLATINUM", "II", 40))).mmr_sample;
  ASSERT_TRUE(own);
  expected.own_rating = own->value;
  // The player's own rank joins the samples at 0.8 of its weight: 30 ranked games give 1.0, so it
  // enters with 0.8.
  expected.samples.push_back({own->value, own->weight * 0.8f});
  for (const auto& [puuid, body] : co_ranks) {
    const auto sample = rank_snapshot_from_ranked_stats(json::parse(body)).mmr_sample;
    // The factor 1.0 is that of a solo game: just one record could be read, and a premade needs
    // two shared games. The EMERALD player has 6 ranked games, so that sample's own weight is 0.5.
    expected.samples.push_back({sample->value, sample->weight * 1.0f});
  }
  const float estimate = estimate_search_rating(expected);
  EXPECT_EQ(report->est_mmr, base::f32_to_u32(base::round_half_away(estimate)));
  // Shows that the match above is not merely both sides resting on the lower limit of 600.
  EXPECT_GT(report->est_mmr, 600u);
  // The label is taken from the estimate before rounding, so a value just under a band edge is not
  // lifted over it.
  EXPECT_EQ(report->est_tier, mmr_to_tier_label(estimate));
  // Five samples, twelve solo games.
  EXPECT_EQ(report->mmr_note, "单排优先 · 中位数校准（5人有段位）");
}

TEST_F(PlayerSearchTest, TheRealGatewayHistoryEndToEnd) {
  // With credentials served, the history comes from the gateway; the request counts at the end
  // show that the client's history is left alone.
  serve_gateway_credentials();
  gateway.script_history({{200, read_real("sgp/history-summary-q_2400.json")}});
  replies.set(endpoints::alias_lookup("Konata", "31459"), json{{"puuid", kKonata}, {"displayName", ""}}.dump());
  replies.set(endpoints::ranked_stats("c8d1ff83-b4a5-5768-bd7d-4cd4c1f7e9bc"), ranked("GOLD", "I", 10));
  replies.set(endpoints::ranked_stats("cd69ca1a-09ca-5d53-b729-965cad50d8b4"), ranked("DIAMOND", "III", 20));

  auto report = search("Konata#31459");
  ASSERT_TRUE(report.ok()) << report.error();
  // An empty display name: the name comes from the history; the typed tag stays.
  EXPECT_EQ(report->name, "Konata");
  EXPECT_EQ(report->tag, "#31459");
  // One game (a win, 23 / 16 / 44): too few for a selection, so the whole history.
  EXPECT_EQ(report->games, 1u);
  EXPECT_EQ(report->win_rate, 100.0f);
  // (23 + 44) / 16 = 4.1875, rounded to 4.19.
  EXPECT_EQ(report->kda, 4.19f);
  EXPECT_EQ(report->recent, (std::vector<uint8_t>{1}));
  EXPECT_EQ(report->horse_tier, "");
  // Asserted, since the checks that follow rely on the one game having been read.
  ASSERT_EQ(report->matches.size(), 1u);
  EXPECT_EQ(report->champion_name, "Aurora");
  // The gateway's record lists the nine others: no game is read in detail.
  EXPECT_EQ(game_requests(), 0u);
  EXPECT_EQ(rank_requests(), 10u);
  EXPECT_EQ(client_requests(std::string("/lol-match-history/v1/products/lol/") + kKonata + "/matches"), 0u);
  EXPECT_EQ(report->mmr_note, "样本较少（近1场 · 2人校准）");
  // One game: the player's own rank alone decides, and there is none.
  EXPECT_EQ(report->est_mmr, 0u);
  EXPECT_EQ(report->est_tier, "");
}

// A history that cannot be read does not fail the search: the account was found, so the report
// comes back with zero games and empty lists.
TEST_F(PlayerSearchTest, NoHistoryAtAll) {
  replies.set("/lol-summoner/v1/current-summoner", R"({"puuid":"lonely","gameName":"独"})");
  replies.set(endpoints::ranked_stats("lonely"), ranked("MASTER", "I", 300));
  auto report = search("");
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(report->games, 0u);
  EXPECT_EQ(report->win_rate, 0.0f);
  EXPECT_EQ(report->kda, 0.0f);
  EXPECT_TRUE(report->recent.empty());
  EXPECT_TRUE(report->matches.empty());
  EXPECT_EQ(report->champion_id, 0);
  EXPECT_EQ(report->mmr_note, "样本较少（近0场 · 1人校准）");
  const auto own = rank_snapshot_from_ranked_stats(json::parse(ranked("MASTER", "I", 300))).mmr_sample;
  // With fewer than five games the estimate is the player's own rating held between 600 and 3900,
  // so the same limits are applied to the expected value.
  EXPECT_EQ(report->est_mmr, base::f32_to_u32(base::round_half_away(std::clamp(own->value, 600.0f, 3900.0f))));
  EXPECT_EQ(report->est_tier, mmr_to_tier_label(std::clamp(own->value, 600.0f, 3900.0f)));
  EXPECT_EQ(game_requests(), 0u);
}

// The limit covers the first five history entries, not five usable ids. Entries 11, 0, 13, 14 and
// 15 give four requests, and 16 is not read in place of the skipped one. Game 15 has no answer and
// adds nobody.
TEST_F(PlayerSearchTest, FallbackReadsAtMostFiveGamesAndSkipsIdsBelowOne) {
  replies.set("/lol-summoner/v1/current-summoner", R"({"puuid":"me","gameName":"我"})");
  // The second game has no id; the seventh is never read.
  replies.set(endpoints::match_history("me"),
              client_history({{11, 2400}, {0, 2400}, {13, 2400}, {14, 2400}, {15, 2400}, {16, 2400}, {17, 2400}}));
  replies.set(endpoints::game_by_id(11), game_record("a", 3));
  replies.set(endpoints::game_by_id(13), game_record("a", 2));  // shares a0, a1 with game 11: both premade
  replies.set(endpoints::game_by_id(14), game_record("d", 2));
  auto report = search("");
  ASSERT_TRUE(report.ok());
  EXPECT_EQ(client_targets_under("/lol-match-history/v1/games/"), (std::vector<std::string>{"/lol-match-history/v1/games/11", "/lol-match-history/v1/games/13",
                                             "/lol-match-history/v1/games/14", "/lol-match-history/v1/games/15"}));
  // d0, d1 (solo), then a0, a1, a2 (premade): five rank look-ups besides the player's.
  EXPECT_EQ(rank_requests(), 6u);
}

TEST_F(PlayerSearchTest, AtMostFourRankLookUpsAtOnce) {
  replies.set("/lol-summoner/v1/current-summoner", R"({"puuid":"me","gameName":"我"})");
  replies.set(endpoints::match_history("me"),
              client_history({{21, 2400}, {22, 2400}, {23, 2400}, {24, 2400}, {25, 2400}}));
  // Five records of ten different names make 50 candidates, well past the cap. The dash keeps the
  // game number and the player number apart.
  for (int g = 0; g < 5; ++g)
    replies.set(endpoints::game_by_id(21 + g), game_record("g" + std::to_string(g) + "-", 10));
  // Just the first game's players have ranks. They head the co-player list, so all ten survive the
  // cap.
  for (int i = 0; i < 10; ++i) replies.set(endpoints::ranked_stats("g0-" + std::to_string(i)), ranked("GOLD", "II", 50));
  // Holding each rank answer for 120 ms makes the requests overlap. Without it they could finish
  // one by one and the peak would say nothing about the limit.
  replies.hold("/lol-ranked/", std::chrono::milliseconds(120));
  auto report = search("");
  ASSERT_TRUE(report.ok());
  // 24 co-players (the list is capped) and the player.
  EXPECT_EQ(rank_requests(), 25u);
  // An exact match, so it fails both when the limit is exceeded and when the look-ups run one
  // after another.
  EXPECT_EQ(replies.peak_in_flight(), 4u);
  // Ten ranked co-players and 5 games: the few-games note with 10.
  EXPECT_EQ(report->mmr_note, "样本较少（近5场 · 10人校准）");
}

}  // namespace
}  // namespace sgp
