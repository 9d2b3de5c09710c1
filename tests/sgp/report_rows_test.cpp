/*
 * Checks how a champion id becomes a display name, and how a raw match record becomes a MiniMatch
 * that carries that name.
 */
#include "sgp/report_rows.h"

#include <gtest/gtest.h>

#include "matcher/database.h"

namespace sgp {
namespace {

// Only one entry gets an English alias, so id 1 has to fall back to its map key.
matcher::AugmentDatabase two_champions() {
  matcher::AugmentDatabase db;
  db.champions["暗夜猎手"].id = 67;
  db.champions["暗夜猎手"].alias_en = "Vayne";
  db.champions["安妮"].id = 1;
  return db;
}

TEST(ChampionDisplayName, AliasTitleOrNumber) {
  const auto db = two_champions();
  EXPECT_EQ(champion_display_name(db, 67), "Vayne");
  EXPECT_EQ(champion_display_name(db, 1), "安妮");
  EXPECT_EQ(champion_display_name(db, 9999), "#9999");
  EXPECT_EQ(champion_display_name(db, -3), "#-3");
}

TEST(ToMiniMatch, CopiesTheGameAndNamesTheChampion) {
  RawMatchRecord r;
  // The id, like the creation time below, exceeds 32 bits, so a narrowed copy fails.
  r.game_id = 8786879262;
  r.champion_id = 9999;
  r.kills = 27;
  r.deaths = 17;
  r.assists = 20;
  r.win = true;
  r.queue_id = 2400;
  r.game_creation = 1778860291493;
  r.teammates = {"a"};
  EXPECT_EQ(to_mini_match(r, two_champions()),
            (MiniMatch{8786879262, 9999, "#9999", 27, 17, 20, true, 2400, 1778860291493}));
}

}  // namespace
}  // namespace sgp
