#include "sgp/game_detail.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

#include "client_fixture.h"
#include "sgp/endpoints.h"

namespace sgp {
namespace {

using nlohmann::json;
using testing::ClientFixture;
using testing::read_real;

constexpr int64_t kRealAramId = 8608753902;
constexpr int64_t kRealAugmentGameId = 8786879262;
constexpr int64_t kGameId = 777;

// One participant of a client game record.
json participant(int64_t id, int64_t team, json stats) {
  return {{"participantId", id}, {"teamId", team}, {"championId", 51}, {"spell1Id", 4}, {"spell2Id", 32},
          {"stats", std::move(stats)}};
}

json stats(int64_t kills, int64_t deaths, int64_t assists, bool win, int64_t gold = 10000, int64_t damage = 20000,
           int64_t taken = 20000) {
  return {{"kills", kills},       {"deaths", deaths}, {"assists", assists},
          {"win", win},           {"goldEarned", gold}, {"totalDamageDealtToChampions", damage},
          {"totalDamageTaken", taken}};
}

class GameDetailTest : public ClientFixture {
 protected:
  void SetUp() override {
    ClientFixture::SetUp();
    matcher::ChampionStats caitlyn;
    caitlyn.id = 51;
    caitlyn.alias_en = "Caitlyn";
    db.champions["皮城女警"] = caitlyn;
    matcher::ChampionStats konata_pick;
    konata_pick.id = 893;
    db.champions["双界灵兔"] = konata_pick;  // no English alias: the title is the name
    db.augments["1356"] = {"知识库强化", "prismatic", {}, "知识库说明"};
    replies.set(endpoints::kItemsAsset,
                R"([{"id":6676,"name":"收集者","priceTotal":3000,"description":"<stats>+50 攻击力</stats>"},
                    {"id":3031,"name":"无尽之刃","priceTotal":3450}])");
    replies.set(endpoints::kSummonerSpellsAsset,
                R"([{"id":4,"name":"闪现","cooldown":300},{"id":32,"name":"雪球","cooldown":80}])");
    replies.set(endpoints::kAugmentsAsset, R"([{"id":1391,"nameTRA":"客户端强化","rarity":"kGold"}])");
  }

  base::Result<GameDetail> detail_of(const json& record, int64_t id = kGameId) {
    replies.set(endpoints::game_by_id(id), record.dump());
    return fetcher->fetch_game_detail(*lcu, db, id);
  }
};

TEST_F(GameDetailTest, Failures) {
  EXPECT_EQ(fetcher->fetch_game_detail(*lcu, db, 0).error(), "无效的对局 ID");
  EXPECT_EQ(fetcher->fetch_game_detail(*lcu, db, -8).error(), "无效的对局 ID");
  EXPECT_EQ(client.server().request_count(), 0u);

  EXPECT_EQ(fetcher->fetch_game_detail(*lcu, db, 5).error(), "未能从客户端获取该场对局详情（可能该局记录已过期）");
  replies.set(endpoints::game_by_id(6), "{\"participants\":", 200);
  EXPECT_EQ(fetcher->fetch_game_detail(*lcu, db, 6).error(), "未能从客户端获取该场对局详情（可能该局记录已过期）");
  EXPECT_EQ(detail_of(json{{"queueId", 2400}}).error(), "对局详情缺少玩家数据");
  EXPECT_EQ(detail_of(json{{"participants", json::object()}}).error(), "对局详情缺少玩家数据");
  EXPECT_EQ(detail_of(json::array()).error(), "对局详情缺少玩家数据");

  auto empty = detail_of(json{{"participants", json::array()}, {"queueId", 2400}, {"gameDuration", 60.5}});
  ASSERT_TRUE(empty.ok());
  EXPECT_EQ(*empty, (GameDetail{kGameId, 2400, 0, 0, {}}));
}

TEST_F(GameDetailTest, TheRealAugmentGame) {
  replies.set(endpoints::game_by_id(kRealAugmentGameId), read_real("lcu/game-q_2400.json"));
  auto detail = fetcher->fetch_game_detail(*lcu, db, kRealAugmentGameId);
  ASSERT_TRUE(detail.ok()) << detail.error();
  EXPECT_EQ(detail->game_id, kRealAugmentGameId);
  EXPECT_EQ(detail->queue_id, 2400);
  EXPECT_EQ(detail->game_duration, 1394);
  EXPECT_EQ(detail->game_creation, 1778860291493);
  ASSERT_EQ(detail->teams.size(), 2u);
  // Team 100 won: the losing team 200 comes first.
  const GameDetailTeam& losers = detail->teams[0];
  const GameDetailTeam& winners = detail->teams[1];
  EXPECT_FALSE(losers.win);
  EXPECT_TRUE(winners.win);
  EXPECT_EQ(winners.towers, 4);
  EXPECT_EQ(losers.towers, 2);
  EXPECT_EQ((std::vector<int64_t>{winners.total_kills, winners.total_deaths, winners.total_assists, winners.total_gold}),
            (std::vector<int64_t>{87, 81, 189, 121390}));
  EXPECT_EQ((std::vector<int64_t>{losers.total_kills, losers.total_deaths, losers.total_assists, losers.total_gold}),
            (std::vector<int64_t>{81, 87, 188, 124679}));
  ASSERT_EQ(winners.players.size(), 5u);
  ASSERT_EQ(losers.players.size(), 5u);

  for (const GameDetailTeam& team : detail->teams) {
    for (const GameDetailPlayer& p : team.players) {
      EXPECT_EQ(p.items.size(), 6u) << p.name;
      EXPECT_EQ(p.spells.size(), 2u) << p.name;
      EXPECT_EQ(p.augments.size(), 4u) << p.name;  // four picked, slots 5 and 6 empty
      EXPECT_FALSE(p.tag.empty()) << p.name;
      EXPECT_EQ(p.team_id, team.win ? 100 : 200) << p.name;
    }
  }

  // Participant 1: named from the knowledge base, items and augments from both sources.
  const GameDetailPlayer& first = winners.players[0];
  EXPECT_EQ(first.name, "的黑晒被是面下");
  EXPECT_EQ(first.tag, "#67836");
  EXPECT_EQ(first.champion_name, "Caitlyn");
  EXPECT_EQ(first.items[0], (GameDetailItem{6676, "收集者", 3000, "+50 攻击力"}));
  EXPECT_EQ(first.items[2], (GameDetailItem{3031, "无尽之刃", 3450, ""}));
  EXPECT_EQ(first.items[5], (GameDetailItem{126697, "装备 #126697", 0, ""}));
  EXPECT_EQ(first.spells[0], (GameDetailSpell{6, "召唤师技能 #6", 0, ""}));
  EXPECT_EQ(first.spells[1], (GameDetailSpell{4, "闪现", 300, ""}));
  EXPECT_EQ(first.augments[0], (GameDetailAugment{1356, "知识库强化", "prismatic", "知识库说明"}));
  EXPECT_EQ(first.augments[1], (GameDetailAugment{1391, "客户端强化", "gold", ""}));
  EXPECT_EQ(first.augments[2], (GameDetailAugment{1320, "沃林 #1320", "silver", ""}));
  EXPECT_EQ(first.augments[3].id, 1322);
  EXPECT_EQ(winners.players[2].champion_name, "#25");

  // Konata (participant 5) by hand, single precision: team kills 87, damage
  // 273488, damage taken 339715.
  //   damage_conversion = round(92646 / 25453 × 100 × 10) / 10 = 364.0
  //   damage_share      = round(92646 / 273488 × 100 × 10) / 10 = 33.9
  //   participation     = 2.2 × min(1, 67 / 87)                = 1.6942530
  //   KDA               = 67 / 16                              = 4.1875
  //   raw = 1.6942530 + (0.65 × 4.1875 + 5) + 33.9 / 100 × 5.5
  //         + 63078 / 339715 × 2.2 + 0.45 × min(3.64, 3.5) + 0.8 = 14.064122
  //   score = round(14.064122 × 10) / 10 = 14.1, the best of the winners: MVP.
  const GameDetailPlayer& konata = winners.players[4];
  EXPECT_EQ(konata.name, "Konata");
  EXPECT_EQ(konata.champion_name, "双界灵兔");
  EXPECT_EQ(konata.damage, 92646);
  EXPECT_EQ(konata.damage_taken, 63078);
  EXPECT_EQ(konata.damage_conversion, 364.0f);
  EXPECT_EQ(konata.damage_share, 33.9f);
  EXPECT_EQ(konata.score, 14.1f);
  EXPECT_EQ(konata.mvp_tag, "MVP");

  // Every score, in participant order (computed apart in single precision).
  std::vector<float> scores;
  std::vector<std::string> tags;
  for (const GameDetailTeam& team : detail->teams)
    for (const GameDetailPlayer& p : team.players) {
      scores.push_back(p.score);
      tags.push_back(p.mvp_tag);
    }
  EXPECT_EQ(scores, (std::vector<float>{12.2f, 12.2f, 9.9f, 11.7f, 10.4f, 10.8f, 13.1f, 11.9f, 9.9f, 14.1f}));
  // Players 6 and 7 tie on 12.2: the earlier one is tagged.
  EXPECT_EQ(tags, (std::vector<std::string>{"SVP", "", "", "", "", "", "", "", "", "MVP"}));
}

TEST_F(GameDetailTest, TheRealAramGameKeepsTheLosersFirst) {
  replies.set(endpoints::game_by_id(kRealAramId), read_real("lcu/game-q_450.json"));
  auto detail = fetcher->fetch_game_detail(*lcu, db, kRealAramId);
  ASSERT_TRUE(detail.ok()) << detail.error();
  EXPECT_EQ(detail->queue_id, 450);
  ASSERT_EQ(detail->teams.size(), 2u);
  EXPECT_FALSE(detail->teams[0].win);
  EXPECT_EQ(detail->teams[0].players[0].team_id, 100);
  EXPECT_EQ(detail->teams[1].players[0].team_id, 200);
  std::vector<float> shares;
  for (const GameDetailTeam& team : detail->teams)
    for (const GameDetailPlayer& p : team.players) {
      shares.push_back(p.damage_share);
      EXPECT_TRUE(p.augments.empty()) << p.name;
      EXPECT_EQ(p.items.size(), 6u);
    }
  EXPECT_EQ(shares, (std::vector<float>{17.5f, 18.5f, 24.2f, 20.7f, 19.0f, 24.5f, 20.1f, 21.6f, 17.6f, 16.1f}));
  EXPECT_EQ(detail->teams[0].players[4].items[0], GameDetailItem{});  // an empty slot
  EXPECT_EQ(detail->teams[1].players[0].mvp_tag, "MVP");              // 14.0
  EXPECT_EQ(detail->teams[0].players[2].mvp_tag, "SVP");              // 12.4
  // The asset documents were read once for the whole game.
  EXPECT_EQ(client_requests(endpoints::kItemsAsset), 1u);
  EXPECT_EQ(client_requests(endpoints::kSummonerSpellsAsset), 1u);
  EXPECT_EQ(client_requests(endpoints::kAugmentsAsset), 0u);
}

TEST_F(GameDetailTest, IdentitiesAndMissingStatistics) {
  json bare = {{"participantId", 3}, {"championId", 51},       {"spell1Id", 4},
               {"spell2Id", 32},     {"playerAugment2", 1356}, {"playerAugment1", 0.0}};
  const json record = {
      {"participantIdentities",
       {{{"participantId", 1}, {"player", {{"gameName", ""}}}},
        {{"participantId", 2}, {"player", {{"gameName", ""}, {"summonerName", ""}, {"tagLine", ""}}}},
        {{"participantId", 3}, {"player", {{"gameName", "旧名"}}}},
        {{"participantId", 3}, {"player", {{"gameName", "新名"}, {"tagLine", "42"}}}},
        {{"participantId", 4}}}},
      {"participants",
       {participant(1, 100, stats(1, 1, 1, false)), participant(2, 100, stats(1, 1, 1, false)), bare,
        participant(4, 100, stats(1, 1, 1, false))}}};
  auto detail = detail_of(record);
  ASSERT_TRUE(detail.ok()) << detail.error();
  ASSERT_EQ(detail->teams.size(), 1u);
  const auto& players = detail->teams[0].players;
  ASSERT_EQ(players.size(), 4u);
  EXPECT_EQ(players[0].name, "召唤师");
  EXPECT_EQ(players[0].tag, "");
  EXPECT_EQ(players[1].name, "");
  // A later identity with the same id replaces the earlier one.
  EXPECT_EQ(players[2].name, "新名");
  EXPECT_EQ(players[2].tag, "#42");
  // No identity: the champion's name.
  EXPECT_EQ(players[3].name, "Caitlyn");
  EXPECT_EQ(players[3].tag, "");

  // Without statistics: zero figures, six empty items, its own spells and augments; team 100 by default.
  const GameDetailPlayer& b = players[2];
  EXPECT_EQ(b.team_id, 100);
  EXPECT_FALSE(b.win);
  EXPECT_EQ((std::vector<int64_t>{b.kills, b.deaths, b.assists, b.gold, b.damage, b.damage_taken}),
            std::vector<int64_t>(6, 0));
  EXPECT_EQ(b.items, std::vector<GameDetailItem>(6));
  EXPECT_EQ(b.spells[0].name, "闪现");
  EXPECT_EQ(b.spells[1].name, "雪球");
  ASSERT_EQ(b.augments.size(), 1u);
  EXPECT_EQ(b.augments[0].id, 1356);
  EXPECT_EQ(b.damage_conversion, 0.0f);
}

TEST_F(GameDetailTest, AugmentSlots) {
  json s = stats(1, 1, 1, true);
  s["playerAugment1"] = 0;
  s["playerAugment2"] = 1.5;  // a fraction here and on the participant: nothing
  s["playerAugment3"] = 1356;
  s["playerAugment4"] = "1391";  // not an integer: the participant's own member counts
  s["playerAugment6"] = 4294967296LL + 1391;  // low 32 bits
  json p = participant(1, 100, s);
  p["playerAugment2"] = 2.5;
  p["playerAugment4"] = 1320;
  p["playerAugment5"] = -3;
  auto detail = detail_of(json{{"participants", {p}}});
  ASSERT_TRUE(detail.ok());
  std::vector<int32_t> ids;
  for (const auto& a : detail->teams[0].players[0].augments) ids.push_back(a.id);
  EXPECT_EQ(ids, (std::vector<int32_t>{1356, 1320, 1391}));
}

TEST_F(GameDetailTest, ScoresEdges) {
  // Team 100 has no kills: participation 1.1 for all. Deaths 0 and 1 divide by 1.
  // Player 2 has no gold. Player 3 converts 1000 % (capped at 3.5 × 0.45).
  const json record = {
      {"participants",
       {participant(1, 100, stats(0, 0, 0, false, 1000, 0, 0)), participant(2, 100, stats(0, 1, 0, false, 0, 500, 0)),
        participant(3, 100, stats(0, 5, 0, false, 100, 1000, 0)),
        // Team 200: same figures twice, the earlier one tagged.
        participant(4, 200, stats(5, 0, 5, true)), participant(5, 200, stats(5, 0, 5, true)),
        participant(6, 200, stats(0, 1, 0, true, 10000, 0, 0))}},
      {"teams", {{{"teamId", 100}, {"towerKills", 1}}, {{"teamId", 200}, {"towerKills", 9.5}}}}};
  auto detail = detail_of(record);
  ASSERT_TRUE(detail.ok());
  ASSERT_EQ(detail->teams.size(), 2u);
  const GameDetailTeam& losers = detail->teams[0];
  const GameDetailTeam& winners = detail->teams[1];
  EXPECT_EQ(losers.towers, 1);
  EXPECT_EQ(winners.towers, 0);  // a fraction is no count
  // 1.1 + 5: nothing else.
  EXPECT_EQ(losers.players[0].score, 6.1f);
  EXPECT_EQ(losers.players[1].damage_conversion, 0.0f);
  EXPECT_EQ(losers.players[1].damage_share, 33.3f);
  EXPECT_EQ(losers.players[2].damage_conversion, 1000.0f);
  // 1.1 + 5 + 66.7 / 100 × 5.5 + 0.45 × 3.5 = 11.3435 → 11.3
  EXPECT_EQ(losers.players[2].score, 11.3f);
  EXPECT_EQ(losers.players[2].mvp_tag, "SVP");
  // KDA 10 (deaths 0) is capped at 7; participation 2.2 × min(1, 10 / 10).
  // 2.2 + 9.55 + 2.75 + 1.1 + 0.45 × 2 + 0.8 = 17.3 → clamped to 15.
  EXPECT_EQ(winners.players[0].score, 15.0f);
  EXPECT_EQ(winners.players[1].score, 15.0f);
  EXPECT_EQ(winners.players[0].mvp_tag, "MVP");
  EXPECT_EQ(winners.players[1].mvp_tag, "");
  // The bonus of the winning team: 0 + 5 + 0 + 0 + 0 + 0.8.
  EXPECT_EQ(winners.players[2].score, 5.8f);
}

TEST_F(GameDetailTest, ScoresStayWithinTheirRangeOnHostileFigures) {
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  const json record = {
      {"participants",
       {participant(1, 100, stats(kMax, 0, kMax, true, 1, kMax, kMax)),
        participant(2, 100, stats(kMax, kMax, kMax, true, kMax, kMax, kMax)),
        participant(3, 200, stats(0, 0, 0, false, 1, -900000, -900000)),
        participant(4, 200, stats(0, 0, 0, false, 1, 100, 100))}}};
  auto detail = detail_of(record);
  ASSERT_TRUE(detail.ok());
  for (const GameDetailTeam& team : detail->teams)
    for (const GameDetailPlayer& p : team.players) {
      EXPECT_GE(p.score, 3.0f) << p.kills;
      EXPECT_LE(p.score, 15.0f) << p.kills;
    }
  // 64-bit sums stop at the limit instead of wrapping around.
  const GameDetailTeam& winners = detail->teams[1];
  EXPECT_EQ(winners.total_kills, kMax);
  EXPECT_EQ(winners.total_assists, kMax);
  EXPECT_EQ(winners.total_gold, kMax);
  EXPECT_EQ(detail->teams[0].players[0].score, 3.0f);
}

TEST_F(GameDetailTest, TeamOrder) {
  struct Case {
    const char* name;
    json participants;
    std::vector<int64_t> team_ids;  // of each answered team's first player
  };
  const Case cases[] = {
      {"winning 100, losing 200", {participant(1, 100, stats(1, 1, 1, true)), participant(2, 200, stats(1, 1, 1, false))},
       {200, 100}},
      {"two losing teams keep 100, 200",
       {participant(1, 200, stats(1, 1, 1, false)), participant(2, 100, stats(1, 1, 1, false))},
       {100, 200}},
      {"two winning teams keep 100, 200",
       {participant(1, 200, stats(1, 1, 1, true)), participant(2, 100, stats(1, 1, 1, true))},
       {100, 200}},
      {"team 300 is left out", {participant(1, 300, stats(1, 1, 1, false)), participant(2, 200, stats(1, 1, 1, true))},
       {200}},
  };
  for (const Case& c : cases) {
    auto detail = detail_of(json{{"participants", c.participants}});
    ASSERT_TRUE(detail.ok()) << c.name;
    std::vector<int64_t> ids;
    for (const auto& team : detail->teams) ids.push_back(team.players.at(0).team_id);
    EXPECT_EQ(ids, c.team_ids) << c.name;
  }
  // A participant without teamId joins team 100; the team's flag is its first player's.
  json missing = participant(1, 100, stats(1, 1, 1, false));
  missing.erase("teamId");
  auto detail = detail_of(json{{"participants", {missing, participant(2, 100, stats(1, 1, 1, true))}}});
  ASSERT_TRUE(detail.ok());
  ASSERT_EQ(detail->teams.size(), 1u);
  EXPECT_EQ(detail->teams[0].players.size(), 2u);
  EXPECT_FALSE(detail->teams[0].win);
  EXPECT_EQ(detail->teams[0].players[1].mvp_tag, "");
}

TEST_F(GameDetailTest, ValueFormHasSortedKeysAndWidenedFloats) {
  GameDetailPlayer p;
  p.name = "甲";
  p.score = 12.3f;
  p.damage_share = 52.3f;
  p.damage_conversion = std::numeric_limits<float>::infinity();
  p.items = {GameDetailItem{1, "a", 2, "d"}};
  p.spells = {GameDetailSpell{4, "闪现", 300, ""}};
  p.augments = {GameDetailAugment{5, "b", "gold", ""}};
  GameDetail detail{9, 2400, 60, 1700, {GameDetailTeam{true, 1, 2, 3, 4, 5, {p}}}};
  const json value = detail;
  EXPECT_EQ(value.dump(),
            R"({"game_creation":1700,"game_duration":60,"game_id":9,"queue_id":2400,"teams":[{"players":[{)"
            R"("assists":0,"augments":[{"desc":"","id":5,"name":"b","tier":"gold"}],"champion_id":0,)"
            R"("champion_name":"","damage":0,"damage_conversion":null,"damage_share":52.29999923706055,)"
            R"("damage_taken":0,"deaths":0,"gold":0,"items":[{"desc":"d","id":1,"name":"a","price":2}],)"
            R"("kills":0,"mvp_tag":"","name":"甲","score":12.300000190734863,)"
            R"("spells":[{"cooldown":300,"desc":"","id":4,"name":"闪现"}],"tag":"","team_id":100,"win":false}],)"
            R"("total_assists":3,"total_deaths":2,"total_gold":4,"total_kills":1,"towers":5,"win":true}]})");
}

}  // namespace
}  // namespace sgp
