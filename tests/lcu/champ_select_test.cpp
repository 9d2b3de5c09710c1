#include "lcu/champ_select.h"

#include <gtest/gtest.h>

using lcu::ChampSelectResult;
using nlohmann::json;

namespace {
std::optional<ChampSelectResult> result_of(const char* text) {
  auto session = lcu::read_champ_select_session(json::parse(text));
  if (!session) return std::nullopt;
  return lcu::champ_select_result(*session);
}
}  // namespace

TEST(ChampSelectSession, BenchAndOwnChampion) {
  struct Case {
    const char* name;
    const char* session;
    std::optional<ChampSelectResult> want;
  } cases[] = {
      {"full session", R"({"localPlayerCellId":2,"myTeam":[{"cellId":1,"championId":7},{"cellId":2,"championId":99}],
         "benchChampions":[{"championId":12,"isPriority":false},{"championId":45}],"timer":{}})",
       ChampSelectResult{{12, 45}, 99}},
      {"own slot without champion", R"({"localPlayerCellId":2,"myTeam":[{"cellId":2,"championId":0}],
         "benchChampions":[{"championId":1},{"championId":2},{"championId":3},{"championId":4},{"championId":5}]})",
       std::nullopt},
      {"own champion null", R"({"localPlayerCellId":2,"myTeam":[{"cellId":2,"championId":null}],"benchChampions":[]})",
       std::nullopt},
      {"first own slot counts", R"({"localPlayerCellId":3,"myTeam":[{"cellId":3,"championId":0},{"cellId":3,"championId":8}]})",
       std::nullopt},
      {"no bench key", R"({"localPlayerCellId":0,"myTeam":[{"cellId":0,"championId":21}]})", ChampSelectResult{{}, 21}},
      {"mixed bench forms", R"({"localPlayerCellId":1,"myTeam":[{"cellId":1,"championId":5}],
         "benchChampions":[{"championId":12},45,{"championId":null},{"x":1},-3]})",
       ChampSelectResult{{12, 45}, 5}},
      {"order and duplicates kept", R"({"localPlayerCellId":1,"myTeam":[{"cellId":1,"championId":5}],
         "benchChampions":[9,3,9]})",
       ChampSelectResult{{9, 3, 9}, 5}},
      {"string bench entry", R"({"localPlayerCellId":1,"myTeam":[{"cellId":1,"championId":5}],"benchChampions":[12,"45"]})",
       std::nullopt},
      {"fraction bench entry", R"({"localPlayerCellId":1,"myTeam":[{"cellId":1,"championId":5}],"benchChampions":[3.5]})",
       std::nullopt},
      {"array bench entry", R"({"localPlayerCellId":1,"myTeam":[{"cellId":1,"championId":5}],"benchChampions":[[12]]})",
       std::nullopt},
      {"bool bench entry", R"({"localPlayerCellId":1,"myTeam":[{"cellId":1,"championId":5}],"benchChampions":[true]})",
       std::nullopt},
      {"null bench entry", R"({"localPlayerCellId":1,"myTeam":[{"cellId":1,"championId":5}],"benchChampions":[null]})",
       std::nullopt},
      {"bench id beyond 32 bits", R"({"localPlayerCellId":1,"myTeam":[{"cellId":1,"championId":5}],"benchChampions":[4294967296]})",
       std::nullopt},
      {"null bench list", R"({"localPlayerCellId":1,"myTeam":[{"cellId":1,"championId":5}],"benchChampions":null})",
       std::nullopt},
      {"null team list", R"({"localPlayerCellId":1,"myTeam":null})", std::nullopt},
      {"no local cell", R"({"myTeam":[{"cellId":1,"championId":5}]})", std::nullopt},
      {"null local cell", R"({"localPlayerCellId":null,"myTeam":[{"cellId":1,"championId":5}]})", std::nullopt},
      {"cell as text", R"({"localPlayerCellId":"1","myTeam":[{"cellId":1,"championId":5}]})", std::nullopt},
      {"own slot missing", R"({"localPlayerCellId":4,"myTeam":[{"championId":5},{"cellId":1,"championId":6}]})",
       std::nullopt},
      {"champion as text", R"({"localPlayerCellId":1,"myTeam":[{"cellId":1,"championId":"5"}]})", std::nullopt},
      {"not an object", R"([1,2])", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(result_of(c.session), c.want) << c.name;
}

TEST(PickableChampions, KeepsPositiveIntegersOnly) {
  EXPECT_EQ(lcu::pickable_champion_ids(json::parse(R"([1,"2",3.5,-4,5,0,null,4294967297])")),
            (std::vector<int32_t>{1, 5}));
  EXPECT_TRUE(lcu::pickable_champion_ids(json::parse(R"({"ids":[1]})")).empty());
  EXPECT_TRUE(lcu::pickable_champion_ids(json::parse("[]")).empty());
}
