#include "sgp/mmr_profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <random>
#include <sstream>

#include "platform/paths.h"
#include "support/files.h"

namespace sgp {
namespace {

namespace fs = std::filesystem;

class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() / ("vorlink-sgp-" + std::to_string(std::random_device{}()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::string slurp(const fs::path& path) { return test_support::read_file(path); }

void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

TEST(MmrProfileFile, PrettyFormRoundTrips) {
  const MmrProfiles profiles{{"p-a", {2, 1782.5f, 3, 8786879262}}, {"p-b", {0, 1800.0f, 0, 0}}};
  const std::string text = mmr_profiles_to_json(profiles);
  EXPECT_EQ(text,
            "{\n"
            "  \"p-a\": {\n"
            "    \"version\": 2,\n"
            "    \"mmr\": 1782.5,\n"
            "    \"games_seen\": 3,\n"
            "    \"last_game_id\": 8786879262\n"
            "  },\n"
            "  \"p-b\": {\n"
            "    \"version\": 0,\n"
            "    \"mmr\": 1800.0,\n"
            "    \"games_seen\": 0,\n"
            "    \"last_game_id\": 0\n"
            "  }\n"
            "}");
  EXPECT_EQ(parse_mmr_profiles(text), profiles);
  EXPECT_EQ(mmr_profiles_to_json({}), "{}");
  EXPECT_EQ(parse_mmr_profiles("{}"), MmrProfiles{});
}

TEST(MmrProfileFile, ReadingAcceptsAnyOrderUnknownMembersAndMissingVersion) {
  const auto profiles = parse_mmr_profiles(
      R"( {"x": {"last_game_id": -5, "note": [1, {"a": null}], "mmr": 2133, "games_seen": 4},
           "y": {"games_seen": 1, "mmr": 2400.25, "version": 2, "last_game_id": 7}} )");
  ASSERT_TRUE(profiles);
  EXPECT_EQ(profiles->at("x"), (MmrProfileEntry{0, 2133.0f, 4, -5}));
  EXPECT_EQ(profiles->at("y"), (MmrProfileEntry{2, 2400.25f, 1, 7}));
}

TEST(MmrProfileFile, AnyDeviationRejectsTheWholeFile) {
  const char* good = R"("ok": {"version": 2, "mmr": 1800, "games_seen": 1, "last_game_id": 0})";
  const std::string cases[] = {
      std::string("{") + good + R"(, "bad": {"version": 2, "mmr": 1800, "games_seen": 1}})",  // missing member
      std::string("{") + good + R"(, "bad": {"version": 256, "mmr": 1, "games_seen": 1, "last_game_id": 0}})",
      std::string("{") + good + R"(, "bad": {"version": 2, "mmr": 1, "games_seen": -1, "last_game_id": 0}})",
      std::string("{") + good + R"(, "bad": {"version": 2, "mmr": 1, "mmr": 2, "games_seen": 1, "last_game_id": 0}})",
      std::string("{") + good + R"(, "bad": {"version": 2, "mmr": "1", "games_seen": 1, "last_game_id": 0}})",
      std::string("{") + good + R"(, "bad": {"version": 2, "mmr": 1, "games_seen": 1.5, "last_game_id": 0}})",
      std::string("{") + good + R"(, "bad": [2, 1800, 1, 0]})",
      // Beyond the largest f32: no 32-bit rating; read as infinity it would be
      // saved as null, and that file would lose every account at the next start.
      std::string("{") + good + R"(, "bad": {"version": 2, "mmr": 1e39, "games_seen": 1, "last_game_id": 0}})",
      std::string("{") + good + R"(, "bad": {"version": 2, "mmr": -3.5e38, "games_seen": 1, "last_game_id": 0}})",
      std::string("{") + good + ", " + good + "}",  // the same account twice
      std::string("{") + good + "} x",              // trailing text
      std::string("{") + good,                      // torn
      std::string("[]"),
      std::string(""),
  };
  for (const std::string& text : cases) EXPECT_FALSE(parse_mmr_profiles(text)) << text;
  // The largest f32 itself, and a value that rounds to it, are in range.
  const auto largest = parse_mmr_profiles(R"({"a": {"mmr": 3.4028235e38, "games_seen": 1, "last_game_id": 0},
                                              "b": {"mmr": -3.40282356e38, "games_seen": 1, "last_game_id": 0}})");
  ASSERT_TRUE(largest);
  EXPECT_EQ(largest->at("a").mmr, std::numeric_limits<float>::max());
  EXPECT_EQ(largest->at("b").mmr, -std::numeric_limits<float>::max());
}

TEST(MmrProfileFile, LoadGivesEmptyForMissingOrRejectedFiles) {
  TempDir dir;
  EXPECT_TRUE(load_mmr_profiles(dir.path() / "absent.json").empty());
  write(dir.path() / "bad.json", R"({"a": {"mmr": 1}})");
  EXPECT_TRUE(load_mmr_profiles(dir.path() / "bad.json").empty());
  write(dir.path() / "good.json", R"({"a": {"mmr": 1, "games_seen": 2, "last_game_id": 3}})");
  EXPECT_EQ(load_mmr_profiles(dir.path() / "good.json"), (MmrProfiles{{"a", {0, 1.0f, 2, 3}}}));
}

TEST(MmrProfileFile, SaveReplacesTheFileWholeAndLeavesNoTemporary) {
  TempDir dir;
  const fs::path file = dir.path() / kMmrProfileFile;
  write(file, std::string(4096, 'x'));  // an old, longer and rejected file
  const MmrProfiles profiles{{"me", {2, 2171.4f, 2, 42}}};
  save_mmr_profiles(profiles, file);
  EXPECT_EQ(slurp(file), mmr_profiles_to_json(profiles));
  EXPECT_EQ(load_mmr_profiles(file), profiles);
  EXPECT_FALSE(fs::exists(dir.path() / "mmr_profile.json.tmp"));
  // Two entries, then one: nothing of the longer content survives.
  save_mmr_profiles({{"me", {2, 1.0f, 1, 1}}, {"alt", {2, 2.0f, 1, 1}}}, file);
  save_mmr_profiles({{"me", {2, 1.0f, 1, 1}}}, file);
  EXPECT_EQ(load_mmr_profiles(file).size(), 1u);
}

TEST(MmrProfileFile, SaveWithoutDataFolderDoesNothing) {
  TempDir dir;
  const fs::path file = dir.path() / "data" / kMmrProfileFile;
  save_mmr_profiles({{"me", {2, 1.0f, 1, 1}}}, file);
  EXPECT_FALSE(fs::exists(dir.path() / "data"));
}

TEST(MmrProfilePath, ConfigInTheWorkingDirectoryWins) {
  TempDir dir;
  const fs::path before = fs::current_path();
  fs::current_path(dir.path());
  const fs::path without_config = mmr_profile_path();
  write(dir.path() / "config.json", "{}");
  const fs::path with_config = mmr_profile_path();
  fs::current_path(before);
  EXPECT_EQ(with_config, dir.path() / "data" / "mmr_profile.json");
  const auto exe = platform::executable_path();
  ASSERT_TRUE(exe);
  EXPECT_EQ(without_config, exe->parent_path() / "data" / "mmr_profile.json");
}

}  // namespace
}  // namespace sgp
