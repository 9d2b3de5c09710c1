#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ingame_chat/ingame_chat.h"

namespace ingame_chat {
namespace {

sgp::PlayerReport player(std::string champion, uint64_t games = 0, float win_rate = 0.0f,
                         float kda = 0.0f, std::string tier = "", std::string party = "",
                         bool is_self = false) {
  sgp::PlayerReport report;
  report.champion_name = std::move(champion);
  report.games = games;
  report.win_rate = win_rate;
  report.kda = kda;
  report.horse_tier = std::move(tier);
  report.party_label = std::move(party);
  report.is_self = is_self;
  return report;
}

sgp::PlayerReport self(std::string champion) {
  return player(std::move(champion), 0, 0.0f, 0.0f, "", "", true);
}

struct Case {
  std::string name;
  sgp::MatchPanelSnapshot snapshot;
  bool mine;
  std::vector<std::string> lines;
};

sgp::MatchPanelSnapshot teams(std::vector<sgp::PlayerReport> blue, std::vector<sgp::PlayerReport> red,
                              uint32_t blue_mmr = 0, uint32_t red_mmr = 0) {
  sgp::MatchPanelSnapshot snapshot;
  snapshot.blue_team = std::move(blue);
  snapshot.red_team = std::move(red);
  snapshot.blue_mmr = blue_mmr;
  snapshot.red_mmr = red_mmr;
  return snapshot;
}

std::vector<Case> cases() {
  return {
      {"own team with rating, later lines carry only the label",
       teams({self("亚索"), player("盖伦", 12, 58.3f, 3.46f, "上等马", "A")}, {player("拉克丝")}, 1520, 1490),
       true,
       {"[我方均1520] 亚索:隐藏", "[我方] 盖伦[A]:上等马 58%/3.5"}},
      {"enemy team without rating gets the short header",
       teams({self("亚索")}, {player("拉克丝", 3, 33.3f, 1.0f)}, 1520, 0), false,
       {"[敌方] 拉克丝:新号 33%/1.0"}},
      {"no games and no grade", teams({player("提莫")}, {}), true, {"[我方] 提莫:隐藏"}},
      {"games but no grade", teams({player("提莫", 5, 50.0f, 2.0f)}, {}), true, {"[我方] 提莫:新号 50%/2.0"}},
      {"a grade without games shows no rates", teams({player("提莫", 0, 70.0f, 9.0f, "下等马")}, {}), true,
       {"[我方] 提莫:下等马"}},
      {"party tag sits between champion and colon",
       teams({player("提莫", 0, 0.0f, 0.0f, "", "2")}, {}), true, {"[我方] 提莫[2]:隐藏"}},
      {"local player on red: own team is red with red's rating",
       teams({player("盖伦")}, {player("拉克丝"), self("亚索")}, 1400, 1600), true,
       {"[我方均1600] 拉克丝:隐藏", "[我方] 亚索:隐藏"}},
      {"local player on red: enemy team is blue with blue's rating",
       teams({player("盖伦")}, {self("亚索")}, 1400, 1600), false, {"[敌方均1400] 盖伦:隐藏"}},
      {"nobody marked: blue is the own team", teams({player("盖伦")}, {player("拉克丝")}, 1, 2), true,
       {"[我方均1] 盖伦:隐藏"}},
      {"nobody marked: red is the enemy team", teams({player("盖伦")}, {player("拉克丝")}, 1, 2), false,
       {"[敌方均2] 拉克丝:隐藏"}},
      {"requested team empty", teams({self("亚索")}, {}, 1500, 1500), false, {}},
      {"both teams empty", teams({}, {}), true, {}},
      // Rates are rounded as printed with a fixed number of decimals: exact
      // halves go to the even digit.
      {"rounding of rate and kda", teams({player("A", 1, 99.5f, 3.25f), player("B", 1, 0.4f, 0.05f)}, {}),
       true, {"[我方] A:新号 100%/3.2", "[我方] B:新号 0%/0.1"}},
  };
}

TEST(FormatTeamLines, BuildsOneLinePerPlayer) {
  for (const auto& c : cases()) EXPECT_EQ(format_team_lines(c.snapshot, c.mine), c.lines) << c.name;
}

}  // namespace
}  // namespace ingame_chat
