// The data set shipped in data/ must load and be rich enough to start on.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "matcher/database.h"
#include "matcher/hero_guide.h"
#include "matcher/hero_list.h"

namespace matcher {
namespace {

const std::string kDataDir = std::string(VORLINK_SOURCE_DIR) + "/data/";

TEST(SampleData, LoadsAndCoversEveryKindOfRecord) {
  auto db = AugmentDatabase::load(kDataDir + "augments.json", kDataDir + "stats.json");
  ASSERT_TRUE(db) << db.error();
  EXPECT_GE(db->augments.size(), 60u);
  std::set<std::string> tiers;
  std::size_t with_alias = 0;
  for (const auto& [id, meta] : db->augments) {
    tiers.insert(meta.tier);
    with_alias += meta.aliases.empty() ? 0 : 1;
    EXPECT_FALSE(meta.desc.empty()) << meta.name;
    EXPECT_EQ(db->lookup_augment_by_id(std::stoi(id))->name, meta.name);
  }
  EXPECT_EQ(tiers, (std::set<std::string>{"gold", "prismatic", "silver"}));
  EXPECT_GT(with_alias, 5u);

  EXPECT_GE(db->champions.size(), 30u);
  for (const auto& [title, c] : db->champions) {
    SCOPED_TRACE(title);
    EXPECT_GT(c.id, 0);
    EXPECT_FALSE(c.alias_en.empty());
    EXPECT_EQ(db->find_champion(c.alias_en), &c);
    EXPECT_EQ(c.core_build.size(), c.core_build_ids.size());
    EXPECT_FALSE(c.core_build.empty());
    EXPECT_FALSE(c.builds.empty());
    EXPECT_FALSE(c.spell_combos.empty());
    EXPECT_FALSE(c.top_items.empty());
    EXPECT_FALSE(c.spells.empty());
    EXPECT_GE(c.augments.size(), 20u);
    EXPECT_GT(c.rank, 0u);
  }
  EXPECT_FALSE(db->global_fallback.empty());
  EXPECT_FALSE(db->patch.empty());
}

TEST(SampleData, EveryAugmentTitleMatchesItself) {
  auto db = AugmentDatabase::load(kDataDir + "augments.json", kDataDir + "stats.json");
  ASSERT_TRUE(db) << db.error();
  for (const auto& [id, meta] : db->augments) {
    auto hit = db->match_ocr_text(meta.name, 0.6f);
    ASSERT_TRUE(hit) << meta.name;
    EXPECT_EQ(hit->id, id) << meta.name;
  }
}

// Each augment's description is its own, as the game's are: read whole, it
// names that augment and no other.
TEST(SampleData, EveryAugmentDescriptionNamesItsOwnAugment) {
  auto db = AugmentDatabase::load(kDataDir + "augments.json", kDataDir + "stats.json");
  ASSERT_TRUE(db) << db.error();
  for (const auto& [id, meta] : db->augments) {
    auto by_desc = db->match_desc_text(meta.desc);
    ASSERT_TRUE(by_desc) << meta.name << ": " << meta.desc;
    EXPECT_EQ(by_desc->id, id) << meta.name << " read as " << by_desc->name;
    EXPECT_EQ(by_desc->score, 1.0f) << meta.name;
  }
}

// The guide's best augments and the hero detail's augment table read a hero's
// rows by augment name, so the shipped rows must be keyed by name.
TEST(SampleData, HeroRowsNameTheirAugments) {
  auto db = AugmentDatabase::load(kDataDir + "augments.json", kDataDir + "stats.json");
  ASSERT_TRUE(db) << db.error();
  for (const auto& [title, c] : db->champions) {
    SCOPED_TRACE(title);
    auto guide = db->lookup_hero_build(title, {}, {});
    ASSERT_TRUE(guide);
    EXPECT_FALSE(guide->top_prismatic.empty() && guide->top_gold.empty() && guide->top_silver.empty());
    auto detail = db->get_hero_encyclopedia(c.id);
    ASSERT_TRUE(detail);
    std::vector<std::string> unknown;
    for (const auto& row : detail->augments) {
      if (row.tier.empty()) unknown.push_back(row.name);
    }
    EXPECT_TRUE(unknown.empty()) << unknown.size() << " rows, the first " << unknown.front();
  }
}

}  // namespace
}  // namespace matcher
