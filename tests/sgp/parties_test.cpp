#include "sgp/parties.h"

#include <gtest/gtest.h>

namespace sgp {
namespace {

constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kNowMs = kNow * 1000;
constexpr int64_t kMinute = 60'000;
constexpr int64_t kLongAgo = kNowMs - 24 * 60 * kMinute;

RawMatchRecord game(int64_t id, int64_t team, int64_t creation, std::vector<std::string> mates = {}) {
  RawMatchRecord r;
  r.game_id = id;
  r.team_id = team;
  r.game_creation = creation;
  r.teammates = std::move(mates);
  return r;
}

std::vector<RawParticipant> roster(std::vector<std::string> blue, std::vector<std::string> red = {}) {
  std::vector<RawParticipant> out;
  for (auto& p : blue) out.push_back({p, "", "", "blue", 0});
  for (auto& p : red) out.push_back({p, "", "", "red", 0});
  return out;
}

TEST(DetectParties, TwoSharedGamesMakeAParty) {
  HistoryMap h;
  h["a"] = {game(1, 100, kLongAgo), game(2, 100, kLongAgo), game(3, 100, kLongAgo)};
  h["b"] = {game(2, 100, kLongAgo), game(9, 100, kLongAgo), game(1, 100, kLongAgo)};
  const PartyLabels labels = detect_parties(roster({"a", "b", "c"}), h, "", {}, kNow);
  EXPECT_EQ(labels, (PartyLabels{{"a", "小队A"}, {"b", "小队A"}}));
}

TEST(DetectParties, OneSharedGameCountsOnlyWhenRecent) {
  struct Case {
    int64_t creation;
    bool joined;
  };
  const Case cases[] = {
      {kNowMs - 89 * kMinute, true},
      {kNowMs - 90 * kMinute, true},
      {kNowMs - 91 * kMinute, false},
      {kNowMs + 89 * kMinute, true},  // a clock ahead of ours
      {0, false},
  };
  for (const Case& c : cases) {
    HistoryMap h;
    h["a"] = {game(5, 200, c.creation)};
    h["b"] = {game(5, 200, c.creation)};
    EXPECT_EQ(detect_parties(roster({"a", "b"}), h, "", {}, kNow).size(), c.joined ? 2u : 0u) << c.creation;
  }
}

TEST(DetectParties, GroupTimeIsTheNewestCreationSeen) {
  HistoryMap h;
  h["a"] = {game(5, 200, kLongAgo)};
  h["b"] = {game(5, 200, kNowMs - 10 * kMinute)};
  EXPECT_EQ(detect_parties(roster({"a", "b"}), h, "", {}, kNow).size(), 2u);
}

TEST(DetectParties, ChainsJoinIntoOneParty) {
  HistoryMap h;
  h["a"] = {game(1, 100, kLongAgo), game(2, 100, kLongAgo)};
  h["b"] = {game(1, 100, kLongAgo), game(2, 100, kLongAgo), game(3, 100, kLongAgo), game(4, 100, kLongAgo)};
  h["c"] = {game(3, 100, kLongAgo), game(4, 100, kLongAgo)};
  const PartyLabels labels = detect_parties(roster({"a", "c", "b"}), h, "", {}, kNow);
  EXPECT_EQ(labels, (PartyLabels{{"a", "小队A"}, {"b", "小队A"}, {"c", "小队A"}}));
}

TEST(DetectParties, OnlyTheNewestTwelveRecordsCountAndGameZeroUsesAPlace) {
  HistoryMap h;
  History a;
  for (int i = 0; i < 11; ++i) a.push_back(game(0, 100, kLongAgo));
  a.push_back(game(1, 100, kLongAgo));   // 12th place: counted
  a.push_back(game(2, 100, kLongAgo));   // 13th place: not looked at
  h["a"] = a;
  h["b"] = {game(1, 100, kLongAgo), game(2, 100, kLongAgo)};
  EXPECT_TRUE(detect_parties(roster({"a", "b"}), h, "", {}, kNow).empty());
  h["a"].erase(h["a"].begin());
  EXPECT_EQ(detect_parties(roster({"a", "b"}), h, "", {}, kNow).size(), 2u);
}

TEST(DetectParties, TeammatesListJoinAPlayerWithoutHistory) {
  HistoryMap h;
  h["a"] = {game(1, 100, kLongAgo, {"a", "b", "x"}), game(2, 100, kLongAgo, {"a", "b"})};
  const PartyLabels labels = detect_parties(roster({"a", "b"}, {"x"}), h, "", {}, kNow);
  EXPECT_EQ(labels, (PartyLabels{{"a", "小队A"}, {"b", "小队A"}}));
}

TEST(DetectParties, DifferentTeamIdsInOneGameAreDifferentGroups) {
  HistoryMap h;
  h["a"] = {game(1, 100, kLongAgo), game(2, 100, kLongAgo)};
  h["b"] = {game(1, 200, kLongAgo), game(2, 200, kLongAgo)};
  EXPECT_TRUE(detect_parties(roster({"a", "b"}), h, "", {}, kNow).empty());
}

TEST(DetectParties, LobbyPartyComesFirstAndIsNotInferredAgain) {
  HistoryMap h;
  // Blue: an inferred pair. Red: the local player and a friend from the lobby,
  // who also share games with a third red player.
  h["b1"] = {game(1, 100, kLongAgo), game(2, 100, kLongAgo)};
  h["b2"] = {game(1, 100, kLongAgo), game(2, 100, kLongAgo)};
  h["me"] = {game(7, 100, kLongAgo), game(8, 100, kLongAgo)};
  h["r3"] = {game(7, 100, kLongAgo), game(8, 100, kLongAgo)};
  const PartyLabels labels =
      detect_parties(roster({"b1", "b2"}, {"r3", "me", "friend"}), h, "me", {"me", "friend"}, kNow);
  EXPECT_EQ(labels, (PartyLabels{{"b1", "小队A"}, {"b2", "小队A"}, {"me", "小队B"}, {"friend", "小队B"}}));
}

TEST(DetectParties, AloneInTheLobbyTakesNoPart) {
  HistoryMap h;
  h["me"] = {game(1, 100, kLongAgo), game(2, 100, kLongAgo)};
  h["b"] = {game(1, 100, kLongAgo), game(2, 100, kLongAgo)};
  EXPECT_TRUE(detect_parties(roster({"me", "b"}), h, "me", {"me"}, kNow).empty());
  // A lobby without the local player counts as no lobby.
  EXPECT_EQ(detect_parties(roster({"me", "b"}), h, "me", {"b"}, kNow).size(), 2u);
}

TEST(DetectParties, FourLabelsAtMost) {
  HistoryMap h;
  std::vector<std::string> blue, red;
  for (int i = 0; i < 5; ++i) {
    const std::string x = "p" + std::to_string(i) + "x", y = "p" + std::to_string(i) + "y";
    h[x] = {game(10 + i, 100, kLongAgo), game(20 + i, 100, kLongAgo)};
    h[y] = h[x];
    auto& team = i < 3 ? blue : red;
    team.push_back(x);
    team.push_back(y);
  }
  const PartyLabels labels = detect_parties(roster(blue, red), h, "", {}, kNow);
  EXPECT_EQ(labels.at("p0x"), "小队A");
  EXPECT_EQ(labels.at("p1y"), "小队B");
  EXPECT_EQ(labels.at("p2x"), "小队C");
  EXPECT_EQ(labels.at("p3x"), "小队D");
  EXPECT_FALSE(labels.count("p4x"));
  EXPECT_FALSE(labels.count("p4y"));
}

TEST(DetectParties, ClientHistoriesWithoutTeammatesStillGroup) {
  HistoryMap h;
  h["a"] = {game(1, 100, kLongAgo), game(2, 100, kLongAgo)};
  h["b"] = {game(1, 100, kLongAgo), game(2, 100, kLongAgo)};
  h["unknown-blue-2"] = {};
  const PartyLabels labels = detect_parties(roster({"a", "b", "unknown-blue-2"}), h, "", {}, kNow);
  EXPECT_EQ(labels.size(), 2u);
  EXPECT_FALSE(labels.count("unknown-blue-2"));
}

}  // namespace
}  // namespace sgp
