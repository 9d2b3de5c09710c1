#include "matcher/database.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace matcher {
namespace {

namespace fs = std::filesystem;

const std::string kData = std::string(VORLINK_TEST_DATA_DIR) + "/matcher/";

// A scratch folder holding one augments.json and one stats.json.
class DataFolder {
 public:
  DataFolder() {
    dir_ = fs::temp_directory_path() /
           ("vorlink_matcher_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            std::to_string(reinterpret_cast<std::uintptr_t>(this)));
    fs::create_directories(dir_);
  }
  ~DataFolder() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string write(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
    return (dir_ / name).string();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

 private:
  fs::path dir_;
};

base::Result<AugmentDatabase> load_texts(const std::string& augments, const std::string& stats) {
  DataFolder folder;
  return AugmentDatabase::load(folder.write("augments.json", augments), folder.write("stats.json", stats));
}

TEST(AugmentDatabaseLoad, ReadsTheAugmentLexicon) {
  auto db = AugmentDatabase::load(kData + "augments.json", kData + "stats.json");
  ASSERT_TRUE(db) << db.error();
  const auto& a = db->augments;
  ASSERT_EQ(a.size(), 6u);
  EXPECT_EQ(a.at("1001"), (AugmentMeta{"疾风骤雨", "prismatic", {"疾风暴雨"}, "普攻速度提高，攻击速度上限提升。"}));
  EXPECT_EQ(a.at("1002"), (AugmentMeta{"珠光护手", "prismatic", {"珠光"}, "技能可以暴击，暴击伤害提高。"}));
  EXPECT_EQ(a.at("1003"), (AugmentMeta{"坦克引擎", "gold", {}, ""}));  // short array form
  EXPECT_EQ(a.at("1004").tier, "");                                   // empty tier is fine
  EXPECT_EQ(a.at("1005").name, "新名字");                              // a repeated key: the later wins
  EXPECT_EQ(a.at("-7").desc, "负数编号的说明");
}

TEST(AugmentDatabaseLoad, ReadsStatisticsWithTolerantLists) {
  auto db = AugmentDatabase::load(kData + "augments.json", kData + "stats.json");
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(db->patch, "15.24");
  EXPECT_EQ(db->band, "normal");
  ASSERT_EQ(db->champions.size(), 3u);

  const ChampionStats& y = db->champions.at("疾风剑豪");
  EXPECT_EQ(y.id, 157);
  EXPECT_EQ(y.alias_en, "Yasuo");
  EXPECT_EQ(y.win_rate, 51.0f);
  EXPECT_EQ(y.pick_rate, 7.25f);
  EXPECT_EQ(y.games, 18000000000u);
  EXPECT_EQ(y.rank, 3u);
  EXPECT_EQ(y.roles, (std::vector<std::string>{"assassin", "fighter"}));
  EXPECT_EQ(y.core_build, (std::vector<std::string>{"无尽之刃"}));
  EXPECT_EQ(y.core_build_ids, (std::vector<int32_t>{3031, 3078}));
  EXPECT_EQ(y.core_build_wr, 55.5f);
  EXPECT_EQ(y.alt_build, (std::vector<std::string>{"饮血剑", "   "}));
  EXPECT_EQ(y.alt_build_ids, (std::vector<int32_t>{3072}));
  ASSERT_EQ(y.builds.size(), 2u);  // the six-element array is dropped
  EXPECT_EQ(y.builds[0], (HeroBuildCombo{{3031, 3006}, {"A", "B"}, 55.1f, 3.2f, 120}));
  EXPECT_EQ(y.builds[1], (HeroBuildCombo{{3031}, {"C"}, 0.0f, 0.0f, 0}));
  ASSERT_EQ(y.destiny_items.size(), 1u);
  EXPECT_EQ(y.destiny_items[0].id, 3031);
  ASSERT_EQ(y.spell_combos.size(), 1u);
  EXPECT_EQ(y.spell_combos[0], (HeroSpellCombo{{4, 14}, "闪现+点燃", 52.5f, 0.0f, 0}));
  ASSERT_EQ(y.top_items.size(), 2u);
  EXPECT_EQ(y.top_items[0], (HeroItemStat{3031, "无尽之刃", 56.0f, -1.5f, 900, false}));
  EXPECT_EQ(y.top_items[1], HeroItemStat{});  // {} inside an array is an item with defaults
  EXPECT_TRUE(y.late_items.empty());
  EXPECT_TRUE(y.late_item_ids.empty());
  EXPECT_EQ(y.spells, "闪现 点燃");
  EXPECT_EQ(y.spell_ids, (std::vector<int32_t>{4, 14}));
  ASSERT_EQ(y.augments.size(), 2u);
  EXPECT_EQ(y.augments.at("1001"), (AugmentStat{12.5f, 0.0f, 0.0f, 0, false, 88, "S", "", "无尽之刃", {3031}}));
  EXPECT_EQ(y.augments.at("珠光护手"), (AugmentStat{9.5f, 50.2f, 1.25f, 300, true, 70, "A", "低样本", "", {3031}}));

  EXPECT_EQ(db->champions.at("德邦总管").rank, 12u);  // a repeated title: the later wins
  const ChampionStats& ashe = db->champions.at("寒冰射手");
  EXPECT_TRUE(ashe.spell_combos.empty());
  EXPECT_TRUE(ashe.destiny_items.empty());
  EXPECT_TRUE(ashe.builds.empty());
  EXPECT_TRUE(ashe.top_items.empty());

  EXPECT_EQ(db->global_fallback.at("坦克引擎").note, "全局");
}

TEST(AugmentDatabaseLoad, BandDefaultsToNormal) {
  struct Case {
    const char* stats;
    const char* band;
  };
  const Case cases[] = {
      {"{}", "normal"},
      {R"({"band": ""})", "normal"},
      {R"({"band": "master_plus", "patch": "15.1"})", "master_plus"},
      {R"(["15.1", " "])", " "},
  };
  for (const auto& c : cases) {
    auto db = load_texts(R"({"augments": {}})", c.stats);
    ASSERT_TRUE(db) << c.stats << ": " << db.error();
    EXPECT_EQ(db->band, c.band) << c.stats;
  }
}

TEST(AugmentDatabaseLoad, AcceptsLooseButWellFormedValues) {
  struct Case {
    const char* stats;
  };
  const Case cases[] = {
      {R"({"champions": {"甲": {"win_rate": 51, "unknown": [[{"deep": null}]], "core_build_ids": 3031}}})"},
      {R"({"champions": {"甲": {"core_build_ids": "3031", "alt_build_ids": null, "spell_combos": true}}})"},
      {R"({"global_fallback": {"x": {"pick_rate": -1, "score": 4294967295, "grade": ""}}})"},
      {R"({"champions": {"甲": {"augments": {"1": {"pick_rate": 1, "score": 1, "grade": "B"}, "1": {"pick_rate": 2, "score": 2, "grade": "C"}}}}})"},
      {"  {}\r\n\t "},
  };
  for (const auto& c : cases) {
    auto db = load_texts(R"({"augments": {}})", c.stats);
    EXPECT_TRUE(db) << c.stats << ": " << db.error();
  }
}

TEST(AugmentDatabaseLoad, RecordsMayBeWrittenAsArrays) {
  auto db = load_texts(R"([{"9": ["甲", "gold", ["乙"]]}])",
                       R"(["15.2", "", {"丙": [7, "Seven", 50, 1.5, 10, 2, "mage", [], 3031]}, {}])");
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(db->augments.at("9"), (AugmentMeta{"甲", "gold", {"乙"}, ""}));
  const ChampionStats& c = db->champions.at("丙");
  EXPECT_EQ(c.id, 7);
  EXPECT_EQ(c.alias_en, "Seven");
  EXPECT_EQ(c.win_rate, 50.0f);
  EXPECT_EQ(c.rank, 2u);
  EXPECT_EQ(c.roles, (std::vector<std::string>{"mage"}));
  EXPECT_EQ(c.core_build_ids, (std::vector<int32_t>{3031}));
  EXPECT_EQ(db->patch, "15.2");
  EXPECT_EQ(db->band, "normal");
}

struct Rejected {
  const char* augments;
  const char* stats;
  const char* message;
};

const char* const kNoAugments = R"({"augments": {}})";

TEST(AugmentDatabaseLoad, RejectedFilesNameTheFault) {
  const Rejected cases[] = {
      {R"({"version": 1})", "{}", "解析词库失败: missing field `augments` at line 1 column 14"},
      {R"({"augments": {"1": {"tier": "gold"}}})", "{}", "解析词库失败: missing field `name` at line 1 column 35"},
      {R"({"augments": {"1": {"name": "x"}}})", "{}", "解析词库失败: missing field `tier` at line 1 column 32"},
      {R"({"augments": {"1": {"name": "x", "tier": "gold", "name": "y"}}})", "{}",
       "解析词库失败: duplicate field `name` at line 1 column 55"},
      {R"({"augments": {"1": ["x"]}})", "{}",
       "解析词库失败: invalid length 1, expected struct AugmentMeta with 4 elements at line 1 column 24"},
      {R"({"augments": {"1": ["x", "gold", [], "", 5]}})", "{}",
       "解析词库失败: trailing characters at line 1 column 42"},
      {R"({"augments": {"1": {"name": "x", "tier": "gold", "aliases": "y"}}})", "{}",
       "解析词库失败: invalid type: string \"y\", expected a sequence at line 1 column 63"},
      {R"({"augments": {"1": "x"}})", "{}",
       "解析词库失败: invalid type: string \"x\", expected struct AugmentMeta at line 1 column 22"},
      {R"({"augments": []})", "{}", "解析词库失败: invalid type: sequence, expected a map at line 1 column 13"},
      {"\xEF\xBB\xBF{\"augments\": {}}", "{}", "解析词库失败: expected value at line 1 column 1"},
      {R"({"augments": {}} x)", "{}", "解析词库失败: trailing characters at line 1 column 18"},
      {kNoAugments, R"({"champions": {"甲": {"id": 12.0}}})",
       "解析统计数据失败: invalid type: floating point `12.0`, expected i32 at line 1 column 33"},
      {kNoAugments, R"({"champions": {"甲": {"rank": -1}}})",
       "解析统计数据失败: invalid value: integer `-1`, expected u32 at line 1 column 33"},
      {kNoAugments, R"({"champions": {"甲": {"win_rate": null}}})",
       "解析统计数据失败: invalid type: null, expected f32 at line 1 column 39"},
      {kNoAugments, R"({"champions": {"甲": {"id": 1, "id": 2}}})",
       "解析统计数据失败: duplicate field `id` at line 1 column 36"},
      {kNoAugments, R"({"global_fallback": {"x": {"win_rate": 1, "grade": "B", "pick_rate": 1}}})",
       "解析统计数据失败: missing field `score` at line 1 column 71"},
      {kNoAugments, R"({"global_fallback": {"x": [1.0, 2.0]}})",
       "解析统计数据失败: invalid length 2, expected struct AugmentStat with 10 elements at line 1 column 36"},
      {kNoAugments, R"({"champions": {"甲": {"spells": ["闪现"]}}})",
       "解析统计数据失败: invalid type: sequence, expected a string at line 1 column 33"},
      {kNoAugments, R"({"champions": {"甲": {"core_build_ids": [1, 2}}})",
       "解析统计数据失败: expected `,` or `]` at line 1 column 47"},
      {kNoAugments, R"({"champions": 5})", "解析统计数据失败: invalid type: integer `5`, expected a map at line 1 column 15"},
      {kNoAugments, "7", "解析统计数据失败: invalid type: integer `7`, expected struct StatsFile at line 1 column 1"},
      {kNoAugments, "", "解析统计数据失败: EOF while parsing a value at line 1 column 0"},
  };
  for (const auto& c : cases) {
    auto db = load_texts(c.augments, c.stats);
    ASSERT_FALSE(db) << c.augments << " / " << c.stats;
    EXPECT_EQ(db.error(), c.message) << c.augments << " / " << c.stats;
  }
}

TEST(AugmentDatabaseLoad, NestingDeeperThan127Fails) {
  const auto nested = [](int depth) {
    return R"({"champions": {"甲": {"unknown": )" + std::string(depth, '[') + std::string(depth, ']') + "}}}";
  };
  // Three levels are taken by the file, the champions map and the record.
  EXPECT_TRUE(load_texts(kNoAugments, nested(124)));
  auto too_deep = load_texts(kNoAugments, nested(125));
  ASSERT_FALSE(too_deep);
  EXPECT_NE(too_deep.error().find("解析统计数据失败: recursion limit exceeded at line 1 column"), std::string::npos)
      << too_deep.error();
  auto in_tolerant_field = load_texts(kNoAugments, R"({"champions": {"甲": {"core_build_ids": )" +
                                                       std::string(125, '[') + std::string(125, ']') + "}}}");
  ASSERT_FALSE(in_tolerant_field);
  EXPECT_NE(in_tolerant_field.error().find("recursion limit exceeded"), std::string::npos);
}

TEST(AugmentDatabaseLoad, ReadFailuresNameThePath) {
  DataFolder folder;
  const std::string augments = folder.write("augments.json", kNoAugments);
  const std::string stats = folder.write("stats.json", "{}");

  auto no_lexicon = AugmentDatabase::load(folder.path("missing.json"), stats);
  ASSERT_FALSE(no_lexicon);
  EXPECT_EQ(no_lexicon.error().rfind("无法读取沃林词库 " + folder.path("missing.json") + ": ", 0), 0u)
      << no_lexicon.error();

  auto no_stats = AugmentDatabase::load(augments, folder.path("none.json"));
  ASSERT_FALSE(no_stats);
  EXPECT_EQ(no_stats.error().rfind("无法读取统计数据 " + folder.path("none.json") + ": ", 0), 0u) << no_stats.error();

  // Not UTF-8: a reading failure, not a parse failure.
  const std::string latin1 = folder.write("latin1.json", "{\"augments\": {\"1\": {\"name\": \"\xE9\", \"tier\": \"\"}}}");
  auto bad_bytes = AugmentDatabase::load(latin1, stats);
  ASSERT_FALSE(bad_bytes);
  EXPECT_EQ(bad_bytes.error().rfind("无法读取沃林词库 ", 0), 0u) << bad_bytes.error();

  // A bad lexicon stops before the statistics are read.
  auto bad_lexicon = AugmentDatabase::load(folder.write("bad.json", "{"), folder.path("none.json"));
  ASSERT_FALSE(bad_lexicon);
  EXPECT_EQ(bad_lexicon.error().rfind("解析词库失败: ", 0), 0u) << bad_lexicon.error();
}

}  // namespace
}  // namespace matcher
