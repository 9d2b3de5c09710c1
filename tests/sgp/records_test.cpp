/*
 * Pins the JSON that the report records turn into, in two forms that differ on purpose. The byte
 * stream keeps the field order and writes the shortest text for a float, while the nlohmann value
 * sorts its keys and holds floats widened to double. Most tests compare text, so a renamed, moved
 * or added field shows up here first. The defaults of an empty snapshot and the test for
 * placeholder ids are checked as well.
 */
#include "sgp/records.h"

#include <gtest/gtest.h>

#include <limits>

#include <nlohmann/json.hpp>

namespace sgp {
namespace {

// The row's champion_name differs from the one in its match although both have id 51, so a mix-up
// of the two levels would show. The game id and creation time need 64 bits.
PlayerReport sample_row() {
  PlayerReport r;
  r.puuid = "p-1";
  r.name = "白月光";
  r.tag = "#91368";
  r.champion_id = 51;
  r.champion_name = "#9999";
  r.team = "blue";
  r.win_rate = 52.3f;
  r.games = 3;
  r.kda = 3.67f;
  r.recent = {1, 0, 1};
  MiniMatch m;
  m.game_id = 8786879262;
  m.champion_id = 51;
  m.champion_name = "凯特琳";
  m.kills = 27;
  m.deaths = 17;
  m.assists = 20;
  m.win = true;
  m.queue_id = 2400;
  m.game_creation = 1778860291493;
  r.matches = {m};
  return r;
}

TEST(MatchPanelSnapshot, DefaultIsTheIdleReport) {
  MatchPanelSnapshot s;
  EXPECT_EQ(s.phase, "Idle");
  EXPECT_EQ(s.queue_name, "等待进入选人或对局");
  EXPECT_EQ(s.updated_at, 0u);
  EXPECT_FALSE(s.sgp_active);
  EXPECT_TRUE(s.blue_team.empty());
  EXPECT_TRUE(s.red_team.empty());
}

TEST(MatchPanelSnapshot, DefaultByteStreamFormIsCompactInFieldOrder) {
  // The idle snapshot is compared as a whole: zero floats are written as 0.0 and integers as 0,
  // and empty texts and lists keep their keys.
  EXPECT_EQ(to_json_bytes(MatchPanelSnapshot{}),
            "{\"phase\":\"Idle\",\"queue_name\":\"等待进入选人或对局\",\"updated_at\":0,\"sgp_active\":false,"
            "\"match_mmr\":0,\"match_tier\":\"\",\"self_mmr\":0,\"self_tier\":\"\",\"self_mmr_confidence\":0,"
            "\"self_mmr_samples\":0,\"self_mmr_delta\":0,\"blue_win_rate\":0.0,\"blue_kda\":0.0,\"blue_mmr\":0,"
            "\"blue_tier\":\"\",\"blue_party_summary\":\"\",\"red_win_rate\":0.0,\"red_kda\":0.0,\"red_mmr\":0,"
            "\"red_tier\":\"\",\"red_party_summary\":\"\",\"blue_team\":[],\"red_team\":[]}");
}

TEST(PlayerReport, ByteStreamFormKeepsFieldOrderAndShortestFloats) {
  EXPECT_EQ(to_json_bytes(sample_row()),
            "{\"puuid\":\"p-1\",\"name\":\"白月光\",\"tag\":\"#91368\",\"champion_id\":51,\"champion_name\":\"#9999\","
            "\"solo_rank\":\"\",\"flex_rank\":\"\",\"est_mmr\":0,\"est_tier\":\"\",\"mmr_note\":\"\",\"team\":\"blue\","
            "\"is_self\":false,\"is_last_teammate\":false,\"party_label\":\"\",\"win_rate\":52.3,\"games\":3,"
            "\"kda\":3.67,\"streak_text\":\"\",\"streak_type\":\"\",\"horse_tier\":\"\",\"horse_type\":\"\","
            "\"recent\":[1,0,1],\"matches\":[{\"game_id\":8786879262,\"champion_id\":51,\"champion_name\":\"凯特琳\","
            "\"kills\":27,\"deaths\":17,\"assists\":20,\"win\":true,\"queue_id\":2400,"
            "\"game_creation\":1778860291493}]}");
}

TEST(PlayerReport, RowWithoutGamesKeepsEveryKey) {
  PlayerReport r;
  const std::string text = to_json_bytes(r);
  EXPECT_NE(text.find("\"recent\":[],\"matches\":[]}"), std::string::npos);
  // Counts the top-level keys, so a field that is left out when empty, or a new one, changes the
  // 23.
  EXPECT_EQ(nlohmann::json::parse(text).size(), 23u);
}

TEST(PlayerReport, NonFiniteFloatsAreNullInBothForms) {
  PlayerReport r;
  r.win_rate = std::numeric_limits<float>::quiet_NaN();
  r.kda = std::numeric_limits<float>::infinity();
  // JSON has no NaN or infinity, so the byte stream has to write null itself to stay parsable.
  EXPECT_NE(to_json_bytes(r).find("\"win_rate\":null,\"games\":0,\"kda\":null"), std::string::npos);
  // Converts the record into a JSON value, the second form, without going through the byte stream.
  nlohmann::json value = r;
  EXPECT_TRUE(value["win_rate"].is_null());
  EXPECT_TRUE(value["kda"].is_null());
}

TEST(PlayerReport, ValueFormSortsKeysAndWidensFloats) {
  nlohmann::json value = sample_row();
  const std::string text = value.dump();
  // 52.3f is not exactly 52.3, and widened to double it prints its real value. The byte stream
  // writes 52.3 for the same field.
  EXPECT_NE(text.find("\"win_rate\":52.29999923706055"), std::string::npos) << text;
  EXPECT_NE(text.find("\"kda\":3.6700000762939453"), std::string::npos) << text;
  EXPECT_NE(text.find("{\"assists\":20,\"champion_id\":51,\"champion_name\":\"凯特琳\",\"deaths\":17,"
                      "\"game_creation\":1778860291493,\"game_id\":8786879262,\"kills\":27,\"queue_id\":2400,"
                      "\"win\":true}"),
            std::string::npos)
      << text;
  // rfind with position 0 can match only at the start, so this checks how the text begins:
  // champion_id is the first key once they are sorted.
  EXPECT_EQ(text.rfind("{\"champion_id\":51,\"champion_name\":\"#9999\",\"est_mmr\":0,", 0), 0u) << text;
  // The elements are uint8_t and have to come out as numbers in an array, not as characters or a
  // binary value.
  EXPECT_EQ(value["recent"], nlohmann::json::array({1, 0, 1}));
}

TEST(MatchPanelSnapshot, ByteStreamFormNestsRowsOfBothTeams) {
  MatchPanelSnapshot s;
  s.blue_win_rate = 50.0f;
  s.blue_kda = 2.75f;
  s.blue_team = {sample_row()};
  PlayerReport red = sample_row();
  red.team = "red";
  // The red row has no matches while the blue one keeps its match, so swapped teams would not
  // pass.
  red.matches.clear();
  s.red_team = {red};
  const auto parsed = nlohmann::json::parse(to_json_bytes(s));
  EXPECT_EQ(parsed["blue_team"].size(), 1u);
  EXPECT_EQ(parsed["red_team"][0]["team"], "red");
  EXPECT_EQ(parsed["blue_team"][0]["matches"][0]["game_id"], 8786879262);
  // A whole float keeps its ".0" in the byte stream.
  EXPECT_NE(to_json_bytes(s).find("\"blue_win_rate\":50.0,\"blue_kda\":2.75,"), std::string::npos);
  nlohmann::json value = s;
  // The expected value is widened from the float, since the literal 52.3 as a double would not be
  // equal.
  EXPECT_EQ(value["blue_team"][0]["win_rate"].get<double>(), static_cast<double>(52.3f));
}

TEST(RawParticipant, PlaceholderIsRecognisedByItsPrefix) {
  // Both kinds of placeholder begin with "unknown-", which is all the test looks at.
  // "unknow-blue-0" lacks the n, and an empty id is no placeholder either.
  EXPECT_TRUE(is_placeholder_puuid("unknown-blue-0"));
  EXPECT_TRUE(is_placeholder_puuid("unknown-live-red-3"));
  EXPECT_FALSE(is_placeholder_puuid("unknow-blue-0"));
  EXPECT_FALSE(is_placeholder_puuid(""));
}

}  // namespace
}  // namespace sgp
