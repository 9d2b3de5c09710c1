/*
 * Checks the separate steps of a player search on histories built in memory, with no client or
 * gateway. A query is normalized, games are selected by queue, and co-players are picked from them
 * with a weight for solo or premade games. The weighted samples then feed the rating estimate, and
 * their number decides the note shown beside it. The tables sit on the limits of each step, so a
 * changed threshold shows up as a named case.
 */
#include "sgp/player_search.h"

#include <gtest/gtest.h>

#include <string>

namespace sgp {
namespace {

RawMatchRecord game(int64_t queue, std::vector<std::string> teammates = {}, std::vector<std::string> all = {}) {
  RawMatchRecord r;
  r.queue_id = queue;
  r.teammates = std::move(teammates);
  r.all_puuids = std::move(all);
  return r;
}

// The pointers refer into the given history, so it must outlive them and must not grow while they
// are in use.
std::vector<const RawMatchRecord*> all_of(const History& history) {
  std::vector<const RawMatchRecord*> out;
  for (const RawMatchRecord& r : history) out.push_back(&r);
  return out;
}

TEST(PlayerSearch, NormalizeQuery) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Blanks go at both ends only, the ideographic space included. Blanks around an inner sign stay,
  // as in "a # b", and are left for the lookup to trim.
  const Case cases[] = {
      {"  召唤师＃12345 \t", "召唤师#12345"},
      {"\u3000a＃＃b\u3000", "a##b"},
      {"a ＃ b", "a # b"},
      {"   ", ""},
      {"__SELF__", "__SELF__"},
  };
  for (const Case& c : cases) EXPECT_EQ(normalize_search_query(c.in), c.out) << c.in;
}

TEST(PlayerSearch, GameSelection) {
  struct Case {
    const char* name;
    std::vector<int64_t> queues;
    size_t selected;
  };
  // Five games of queue 2400 are enough alone. Below that, queue 450 is added: 3 + 4 = 7 is
  // enough, but 3 + 1 = 4 is not, and then all six games are used, other queues included.
  const Case cases[] = {
      {"five of the main queue only", {2400, 450, 2400, 2400, 420, 2400, 2400}, 5},
      {"three main and four second: seven", {2400, 450, 450, 2400, 450, 450, 2400}, 7},
      {"three main and one second: the whole history", {2400, 420, 2400, 450, 2400, 1700}, 6},
      {"nothing of either queue", {420, 430}, 2},
      {"empty", {}, 0},
  };
  for (const Case& c : cases) {
    History history;
    for (int64_t q : c.queues) history.push_back(game(q));
    const auto selected = select_search_games(history);
    EXPECT_EQ(selected.size(), c.selected) << c.name;
    // History order is kept.
    EXPECT_TRUE(std::is_sorted(selected.begin(), selected.end())) << c.name;
  }
}

TEST(PlayerSearch, CoPlayersTakeSoloGamesFirstAndPremadesAtTheLowerWeight) {
  // "mate" is on the team in games 1 and 3: those are premade games.
  History history = {
      game(2400, {"me", "mate"}, {"me", "mate", "a1", "x"}),
      game(2400, {"me", "b"}, {"me", "b", "b1", "", "x"}),
      game(2400, {"me", "mate"}, {"me", "mate", "c1"}),
      game(2400, {"me", "d"}, {"d", "me", "d1"}),
  };
  // Games 2 and 4 are solo and come first, giving b, b1, x, d, d1. Player x is also in premade
  // game 1 but keeps the solo weight. The empty id and "me" are dropped.
  const CoPlayerPick pick = pick_co_players(all_of(history), "me");
  EXPECT_EQ(pick.solo_games, 2u);
  const std::vector<CoPlayer> expected = {
      {"b", 1.0f},   {"b1", 1.0f},    {"x", 1.0f},     {"d", 1.0f},     {"d1", 1.0f},
      {"mate", 0.45f}, {"a1", 0.45f}, {"c1", 0.45f},
  };
  EXPECT_EQ(pick.co_players, expected);
}

TEST(PlayerSearch, CoPlayersAreCappedAndNeverThePlayer) {
  History history;
  for (int g = 0; g < 12; ++g) {
    std::vector<std::string> all = {"me"};
    for (int p = 0; p < 9; ++p) all.push_back("g" + std::to_string(g) + "p" + std::to_string(p));
    history.push_back(game(2400, {"me"}, all));
  }
  const CoPlayerPick pick = pick_co_players(all_of(history), "me");
  // Nine others in each game: games 0 and 1 give 18 and game 2 the last six, so the list ends with
  // g2p5.
  EXPECT_EQ(pick.co_players.size(), kCoPlayerLimit);
  // All twelve games are counted as solo, though the first three already fill the list.
  EXPECT_EQ(pick.solo_games, 12u);
  for (const CoPlayer& c : pick.co_players) {
    EXPECT_NE(c.puuid, "me");
    EXPECT_EQ(c.weight, 1.0f);
  }
  EXPECT_EQ(pick.co_players.back().puuid, "g2p5");
}

TEST(PlayerSearch, PremadeTeammatesAreCountedOverTwentyGamesAndSplitOverTwelve) {
  struct Case {
    const char* name;
    size_t first, second;  // the two games the teammate "pal" is in
    size_t solo;
  };
  // Indexes start at 0, so 19 is the last game scanned for repeated teammates and 11 the last one
  // split into solo and premade. A pair at 2 and 20 is seen once and makes no premade; a pair at 2
  // and 19 does, and turns game 2 into one.
  const Case cases[] = {
      {"second sighting beyond the 20 scanned games", 2, 20, 12},
      {"both sightings within 20: the game among the first 12 is premade", 2, 19, 11},
      {"premade, but in none of the first 12 games", 13, 19, 12},
  };
  for (const Case& c : cases) {
    History history;
    for (int g = 0; g < 21; ++g) history.push_back(game(2400, {"me"}, {"me", "p" + std::to_string(g)}));
    history[c.first].teammates.push_back("pal");
    history[c.second].teammates.push_back("pal");
    const CoPlayerPick pick = pick_co_players(all_of(history), "me");
    EXPECT_EQ(pick.solo_games, c.solo) << c.name;
    if (c.solo == 11) {
      // Premade games are listed after solo ones, so game 2's player ends up last with the lower
      // weight.
      EXPECT_EQ(pick.co_players.back(), (CoPlayer{"p2", 0.45f})) << c.name;
    }
  }
}

TEST(PlayerSearch, FallbackCoPlayersFromFetchedGames) {
  // These lists have no teams, so a name found in two of them marks both games as premade.
  // "shared" does that to the second and third, which puts "e" ahead of "c".
  const std::vector<std::vector<std::string>> games = {
      {"a", "b", "a"},  // "a" twice in one list still counts once
      {"c", "shared"},
      {"shared", "d"},
      {"e"},
  };
  const std::vector<CoPlayer> expected = {
      {"a", 1.0f}, {"b", 1.0f}, {"e", 1.0f}, {"c", 0.45f}, {"shared", 0.45f}, {"d", 0.45f},
  };
  EXPECT_EQ(co_players_from_games(games, "me"), expected);
  EXPECT_TRUE(co_players_from_games({}, "me").empty());
}

TEST(PlayerSearch, CalibrationNote) {
  struct Case {
    uint64_t games;
    size_t samples;
    size_t solo;
    const char* note;
  };
  // The checks run in order: under 15 games comes first, whatever the samples, then under 4
  // samples, then whether at least 3 games were solo.
  const Case cases[] = {
      {14, 9, 12, "样本较少（近14场 · 9人校准）"},
      {0, 0, 0, "样本较少（近0场 · 0人校准）"},
      {15, 3, 12, "同局有段位样本较少（3人 · 仅供参考）"},
      {15, 4, 3, "单排优先 · 中位数校准（4人有段位）"},
      {40, 4, 2, "含开黑降权 · 中位数校准（4人有段位）"},
  };
  for (const Case& c : cases) EXPECT_EQ(calibration_note(c.games, c.samples, c.solo), c.note) << c.note;
}

TEST(PlayerSearch, Estimate) {
  struct Case {
    const char* name;
    EstimateInputs in;
    float expected;
  };
  // The prior is 1680 with weight 1.8, so one sample of 2000 gives (3024 + 2000) / 2.8 = 1794.3.
  // KDA counts 18 a point from 2.8: a KDA of 0 takes off 50.4, and 10 would add 129.6 but stops at
  // 75.
  const Case cases[] = {
      {"no samples, even record, KDA 2.8: the prior", {20, 10, 2.8f, {}, std::nullopt}, 1680.0f},
      {"one sample pulls the base", {20, 10, 2.8f, {{2000.0f, 1.0f}}, std::nullopt}, 5024.0f / 2.8f},
      {"terms capped high", {20, 20, 10.0f, {}, std::nullopt}, 1680.0f + 360.0f + 75.0f},
      {"terms capped low", {20, 0, 0.0f, {}, std::nullopt}, 1680.0f - 280.0f - 50.4f},
      {"estimate floor", {20, 0, 0.0f, {{400.0f, 100.0f}}, std::nullopt}, 600.0f},
      {"four games: the own rank only", {4, 4, 9.0f, {{2000.0f, 1.0f}}, 2222.0f}, 2222.0f},
      {"four games, own rank clamped", {4, 4, 9.0f, {}, 4200.0f}, 3900.0f},
      {"four games, own rank clamped up", {0, 0, 0.0f, {}, 300.0f}, 600.0f},
      {"four games without a rank: none", {4, 4, 9.0f, {{2000.0f, 1.0f}}, std::nullopt}, 0.0f},
  };
  for (const Case& c : cases) EXPECT_NEAR(estimate_search_rating(c.in), c.expected, 0.01f) << c.name;
}

}  // namespace
}  // namespace sgp
