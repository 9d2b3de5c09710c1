#include "web_panel/icons.h"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/paths.h"

namespace web_panel {
namespace {

TEST(NormalizeAugKey, KeepsLettersAndDigitsOfAnyScriptLowerCased) {
  struct Case {
    std::string in, out;
  };
  const std::vector<Case> cases = {
      {"Quantum Computing", "quantumcomputing"},
      {"quantum-computing", "quantumcomputing"},
      {"量子计算！", "量子计算"},
      {"  ", ""},
      {"!!!", ""},
      {"ÄBC 2", "äbc2"},
      {"Ⅻ½", "ⅻ½"},  // Nl and No count as numeric
  };
  for (const auto& c : cases) EXPECT_EQ(normalize_aug_key(c.in), c.out) << c.in;
}

TEST(IconMapParse, AppliesTheEntryRules) {
  const auto doc = nlohmann::json::parse(R"({
    "items": {"0": "/lol-game-data/assets/a.png", "-3": "/b.png", "abc": "/c.png", "+12": "/twelve.png",
              "7": "", "8": 5, "3001": "/x.png", "2147483648": "/big.png"},
    "spells": {"4": "/flash.png"},
    "augments_by_id": {"12": "/aug12.png"},
    "augments_by_name": {"quantum-computing": "/second.png", "Quantum Computing": "/first.png",
                         "!!!": "/none.png", "空": ""},
    "other": {"1": "/ignored.png"}
  })");
  const IconMaps maps = parse_icon_map(doc);
  ASSERT_TRUE(maps.items);
  EXPECT_EQ(*maps.items, (IdPathMap{{12, "/twelve.png"}, {3001, "/x.png"}}));
  EXPECT_EQ(*maps.spells, (IdPathMap{{4, "/flash.png"}}));
  EXPECT_EQ(*maps.augments, (AugmentPathMap{{12, {"/aug12.png", "/aug12.png"}}}));
  // Keys are visited in byte order, so the capitalised name comes first and stays.
  EXPECT_EQ(*maps.augment_names, (NamePathMap{{"quantumcomputing", "/first.png"}}));
}

TEST(IconMapParse, SameIdTwiceTakesTheLastVisited) {
  const IconMaps maps = parse_icon_map(nlohmann::json::parse(R"({"items": {"+5": "/plus.png", "5": "/plain.png"}})"));
  // "+5" sorts before "5".
  EXPECT_EQ(*maps.items, (IdPathMap{{5, "/plain.png"}}));
}

TEST(IconMapParse, EmptyOrMistypedMapsStayNotLoaded) {
  const IconMaps maps = parse_icon_map(nlohmann::json::parse(R"({"items": {}, "spells": [1, 2],
      "augments_by_id": {"0": "/zero.png"}, "augments_by_name": "x"})"));
  EXPECT_FALSE(maps.items);
  EXPECT_FALSE(maps.spells);
  EXPECT_FALSE(maps.augments);
  EXPECT_FALSE(maps.augment_names);
  EXPECT_FALSE(parse_icon_map(nlohmann::json::array()).items);
}

class IconMapFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vorlink_icon_map_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::filesystem::path dir_;
};

TEST_F(IconMapFiles, FirstParsableCandidateWinsEvenWhenItLacksKeys) {
  const auto working = write("working.json", R"({"spells": {"4": "/flash.png"}})");
  const auto beside = write("beside.json", R"({"items": {"1001": "/boots.png"}})");
  const auto maps = load_icon_map({working, beside});
  ASSERT_TRUE(maps);
  EXPECT_TRUE(maps->spells);
  EXPECT_FALSE(maps->items);
}

TEST_F(IconMapFiles, UnusableCandidatesAreSkipped) {
  const auto beside = write("beside.json", R"({"items": {"1001": "/boots.png"}})");
  struct Case {
    const char* name;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"missing", ""},
      {"broken", "{\"items\": "},
      {"bom", "\xEF\xBB\xBF{\"spells\": {\"4\": \"/flash.png\"}}"},
      {"latin1", "{\"spells\": {\"4\": \"/fl\xE9sh.png\"}}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto first = std::string(c.name) == "missing" ? dir_ / "absent.json" : write(c.name, c.bytes);
    const auto maps = load_icon_map({first, beside});
    ASSERT_TRUE(maps);
    EXPECT_TRUE(maps->items);
    EXPECT_FALSE(maps->spells);
  }
  EXPECT_FALSE(load_icon_map({dir_ / "absent.json"}));
  EXPECT_FALSE(load_icon_map({}));
}

TEST_F(IconMapFiles, PreloadFillsOnlyTheMapsTheFileGave) {
  IconState icons;
  preload(icons, parse_icon_map(nlohmann::json::parse(R"({"items": {"1001": "/boots.png"}, "spells": {}})")));
  const auto items = icons.items.copy();
  ASSERT_TRUE(items);
  EXPECT_EQ(items->at(1001), "/boots.png");
  EXPECT_FALSE(icons.spells.copy());
}

TEST(IconMapCandidates, WorkingDirectoryFirstThenBesideTheExecutable) {
  const auto candidates = icon_map_candidates();
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0], std::filesystem::current_path() / "data" / "icon_map.json");
  EXPECT_EQ(candidates[1].filename(), "icon_map.json");
  ASSERT_TRUE(platform::executable_path());
  EXPECT_EQ(candidates[1].parent_path().parent_path(), platform::executable_path()->parent_path());
}

}  // namespace
}  // namespace web_panel
