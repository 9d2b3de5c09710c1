// Every id or name from a reply is encoded into the client API path, so none
// can reach another path with the client's password.

#include "sgp/endpoints.h"

#include <gtest/gtest.h>

namespace sgp {
namespace {

TEST(Endpoints, IdsAndNamesStayInsideTheirPathSegmentOrQueryValue) {
  struct Case {
    std::string built;
    std::string expected;
  } cases[] = {
      {endpoints::summoner_by_id(4011234567), "/lol-summoner/v1/summoners/4011234567"},
      {endpoints::summoner_by_id(-5), "/lol-summoner/v1/summoners/-5"},
      {endpoints::summoner_by_puuid("ab-12_c.d~e"), "/lol-summoner/v2/summoners/puuid/ab-12_c.d~e"},
      {endpoints::summoner_by_puuid("../../riotclient/kill"),
       "/lol-summoner/v2/summoners/puuid/..%2F..%2Friotclient%2Fkill"},
      {endpoints::ranked_stats("p?x=1#y"), "/lol-ranked/v1/ranked-stats/p%3Fx%3D1%23y"},
      {endpoints::match_history("p/q"), "/lol-match-history/v1/products/lol/p%2Fq/matches?begIndex=0&endIndex=49"},
      {endpoints::alias_lookup("小 明&x", "#1=2"),
       "/lol-summoner/v1/alias/lookup?gameName=%E5%B0%8F%20%E6%98%8E%26x&tagLine=%231%3D2"},
      {endpoints::summoners_by_name("a+b%c"), "/lol-summoner/v1/summoners?name=a%2Bb%25c"},
      {endpoints::game_by_id(7654321012), "/lol-match-history/v1/games/7654321012"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.built, c.expected);
}

}  // namespace
}  // namespace sgp
