/*
 * Pins the settings text from both directions: what the parser accepts, fills in or rejects, and
 * the exact bytes that rendering and saving produce. Parser tests work on strings in memory,
 * mostly built by with(), while at() computes the column an error should carry. File tests run in
 * the ConfigFile fixture, which gives each one a fresh temporary folder, and several compare the
 * result with files from the test data folder. Some of the failing saves are provoked by putting a
 * directory at the temporary or the target path, after which the test checks what is left on disk.
 */
#include "config/config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/replace_file.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) { return test_support::read_file(path); }

// The cause is the system's own text: Linux's is checked word for word.
void expect_save_failure(const std::string& error, const std::string& linux_cause) {
#ifdef _WIN32
  (void)linux_cause;
  // rfind with position 0 can match only at the start, so this is a prefix test. The size check
  // below then demands some text after the prefix.
  EXPECT_EQ(error.rfind("保存配置失败: ", 0), 0u) << error;
  EXPECT_GT(error.size(), std::string("保存配置失败: ").size()) << "the cause is missing";
#else
  EXPECT_EQ(error, "保存配置失败: " + linux_cause);
#endif
}

void write_bytes(const fs::path& path, std::string_view bytes) {
  // Binary mode keeps line endings and invalid UTF-8 exactly as given. The stream closes on
  // return, so a load that follows sees the whole content.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

fs::path data(const char* name) { return fs::path(VORLINK_TEST_DATA_DIR) / "config" / name; }

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name together keep tests that run at the same time out of each
    // other's folders.
    dir_ = fs::temp_directory_path() /
           ("config_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a run that ended early may have left a folder of this name.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    std::error_code ec;
    // Owner rights are added back first because entries cannot be removed from a folder without
    // write permission. The error_code overloads keep a failed cleanup from throwing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

// The eight required keys, in a compact form the tests below change one key of.
const std::string kRequired =
    R"("poll_idle_ms": 1500, "poll_watch_ms": 350, "poll_shown_ms": 250, "min_matched_cards": 2,)"
    R"( "min_match_score": 0.62, "reroll_diff_threshold": 18.0, "badge_y_offset_ratio": -0.05,)"
    R"( "card_regions": [{"name": "a", "dx_ratio": 0.1, "y_ratio": 0.2, "w_ratio": 0.3, "h_ratio": 0.4}])";

// The result stays on one line as long as `extra` has no line break, which at() relies on. `extra`
// must not be empty, or the text would end in a comma before the brace.
std::string with(const std::string& extra) { return "{" + kRequired + ", " + extra + "}"; }

// The position suffix of the last character of `upto` in a text made by `with`.
std::string at(const std::string& upto) {
  // Columns count from 1, so the column of the last character equals the number of bytes up to and
  // including it. For `"band": null`, 12 bytes long, that is `before` + 12.
  const size_t before = std::string("{" + kRequired + ", ").size();
  return " at line 1 column " + std::to_string(before + upto.size());
}

// The eight required keys and the eleven defaulted ones checked here make up the nineteen.
// Comparing the saved bytes also fixes key order, spacing and number format.
TEST_F(ConfigFile, RequiredKeysOnlyTakeEveryDefaultAndSaveAllNineteenKeys) {
  auto loaded = config::Config::load(data("required_only.json"));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  const config::Config& c = *loaded;
  EXPECT_EQ(c.poll_idle_ms, 1500u);
  EXPECT_EQ(c.min_matched_cards, 2u);
  // Float comparisons here are exact: the decimal in the file has to round to the same f32 as the
  // literal.
  EXPECT_EQ(c.min_match_score, 0.62f);
  EXPECT_EQ(c.reroll_diff_threshold, 18.0f);
  EXPECT_EQ(c.band, "normal");
  EXPECT_TRUE(c.show_champ_select_bench);
  EXPECT_TRUE(c.show_build_and_enemy_tips);
  EXPECT_EQ(c.hud_scale, 1.0f);
  EXPECT_FALSE(c.auto_open_match_panel);
  EXPECT_FALSE(c.enable_ingame_chat_hotkey);
  EXPECT_FALSE(c.auto_bench_swap);
  EXPECT_TRUE(c.bench_wishlist_ids.empty());
  EXPECT_FALSE(c.test_mode_champion.has_value());
  EXPECT_FALSE(c.lol_client_path.has_value());
  EXPECT_EQ(c.card_regions_4, config::default_card_regions_4());
  ASSERT_EQ(c.card_regions.size(), 3u);
  EXPECT_EQ(c.card_regions[1], (config::CardRegion{"middle", 0.0f, 0.392f, 0.155f, 0.044f}));
  EXPECT_EQ(c.badge_y_offset_ratio, -0.05f);

  const fs::path out = dir_ / "config.json";
  ASSERT_TRUE(c.save(out).ok());
  EXPECT_EQ(read_bytes(out), read_bytes(data("required_only.saved.json")));
}

TEST_F(ConfigFile, FullFileRoundTripsByteForByte) {
  auto loaded = config::Config::load(data("full.json"));
  ASSERT_TRUE(loaded.ok()) << loaded.error();
  // The largest u64 has to survive unrounded, which it would not if integers passed through a
  // double.
  EXPECT_EQ(loaded->poll_idle_ms, UINT64_MAX);
  EXPECT_EQ(loaded->bench_wishlist_ids, (std::vector<int32_t>{INT32_MIN, INT32_MAX, 103}));
  EXPECT_EQ(loaded->test_mode_champion, std::optional<std::string>("暗裔剑魔"));
  // Backslashes, quotes, a tab, a control character and non-ASCII text in one value: the byte
  // comparison below fixes how each is escaped on saving.
  EXPECT_EQ(loaded->lol_client_path,
            std::optional<std::string>("D:\\WeGame\\英雄联盟\\LeagueClient\\lockfile \"x\"\ttab\x01"));
  // A list given as empty stays empty; the four-card default applies only when the key is absent.
  EXPECT_TRUE(loaded->card_regions_4.empty());
  const fs::path out = dir_ / "config.json";
  ASSERT_TRUE(loaded->save(out).ok());
  EXPECT_EQ(read_bytes(out), read_bytes(data("full.json")));
  auto again = config::Config::load(out);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *loaded);
}

TEST(ConfigDefaults, BandAndFourCardLayout) {
  EXPECT_EQ(config::default_band(), "normal");
  const auto regions = config::default_card_regions_4();
  ASSERT_EQ(regions.size(), 4u);
  // The offsets are 0.205 apart and symmetric about zero: -1.5, -0.5, 0.5 and 1.5 times that step.
  const float dx[] = {-0.3075f, -0.1025f, 0.1025f, 0.3075f};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(regions[i].name, "card" + std::to_string(i + 1));
    EXPECT_EQ(regions[i].dx_ratio, dx[i]);
    EXPECT_EQ(regions[i].y_ratio, 0.392f);
    EXPECT_EQ(regions[i].w_ratio, 0.155f);
    EXPECT_EQ(regions[i].h_ratio, 0.044f);
  }
}

TEST(ConfigParse, AcceptedVariants) {
  // An empty string is a value of its own and must not collapse into the "not set" state that a
  // missing key gives.
  auto empty_test_champion = config::parse_config(with(R"("test_mode_champion": "")"));
  ASSERT_TRUE(empty_test_champion.ok());
  EXPECT_EQ(empty_test_champion->test_mode_champion, std::optional<std::string>(""));

  // An integer is accepted for a float key, while the reverse, 1500.0 for a u64 key, is rejected
  // in the test below.
  auto integer_scale = config::parse_config(with(R"("hud_scale": 1)"));
  ASSERT_TRUE(integer_scale.ok());
  EXPECT_EQ(integer_scale->hud_scale, 1.0f);

  // Unknown keys are skipped together with their nested values, including a null that a known
  // string key would refuse.
  auto unknown = config::parse_config(with(R"("old_key": {"a": [1, {"b": null}]}, "other": [true])"));
  ASSERT_TRUE(unknown.ok()) << unknown.error();

  auto surrounded = config::parse_config(" \t\r\n" + with(R"("band": "mid")") + "\r\n\t ");
  ASSERT_TRUE(surrounded.ok());
  EXPECT_EQ(surrounded->band, "mid");

  auto empty_lists = config::parse_config(with(R"("card_regions_4": [], "bench_wishlist_ids": [])"));
  ASSERT_TRUE(empty_lists.ok());
  EXPECT_TRUE(empty_lists->card_regions_4.empty());
}

TEST(ConfigParse, RejectedFilesGiveTheReaderDescription) {
  struct Case {
    std::string text;
    std::string error;
  };
  const std::string only_idle = R"({"poll_idle_ms": 1500})";
  // The position shows how far the reader had got. A missing field is noticed at the closing
  // brace, so `{"poll_idle_ms": 1500}` gives column 22, its full length. A duplicate is noticed
  // when the second key ends, at column 34, before its value is read. Column 0 means nothing had
  // been consumed yet. The integer 18446744073709551616 is one above the u64 maximum, so it is
  // read as a floating point number and reported as one.
  const Case cases[] = {
      {"{}", "missing field `poll_idle_ms` at line 1 column 2"},
      {only_idle, "missing field `poll_watch_ms` at line 1 column 22"},
      {"{\n  \"poll_idle_ms\": 1500.0\n}", "invalid type: floating point `1500.0`, expected u64 at line 2 column 24"},
      {R"({"poll_idle_ms": -1})", "invalid value: integer `-1`, expected u64 at line 1 column 19"},
      {R"({"poll_idle_ms": 18446744073709551616})",
       "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column 37"},
      {R"({"poll_idle_ms": "1500"})", "invalid type: string \"1500\", expected u64 at line 1 column 23"},
      {R"({"poll_idle_ms": 1, "poll_idle_ms": 1})", "duplicate field `poll_idle_ms` at line 1 column 34"},
      {with(R"("band": null)"), "invalid type: null, expected a string" + at(R"("band": null)")},
      {with(R"("auto_bench_swap": 0)"), "invalid type: integer `0`, expected a boolean" + at(R"("auto_bench_swap": 0)")},
      {with(R"("bench_wishlist_ids": [1, 2147483648])"),
       "invalid value: integer `2147483648`, expected i32" + at(R"("bench_wishlist_ids": [1, 2147483648)")},
      {with(R"("bench_wishlist_ids": 7)"), "invalid type: integer `7`, expected a sequence" + at(R"("bench_wishlist_ids": 7)")},
      {with(R"("lol_client_path": 5)"), "invalid type: integer `5`, expected a string" + at(R"("lol_client_path": 5)")},
      {with(R"("hud_scale": "1.0")"), "invalid type: string \"1.0\", expected f32" + at(R"("hud_scale": "1.0")")},
      {with(R"("card_regions_4": [{"name": "a", "dx_ratio": 0, "y_ratio": 0, "w_ratio": 0}])"),
       "missing field `h_ratio`" + at(R"("card_regions_4": [{"name": "a", "dx_ratio": 0, "y_ratio": 0, "w_ratio": 0})")},
      {with(R"("card_regions_4": [{"dx_ratio": 0, "y_ratio": 0, "w_ratio": 0, "h_ratio": 0}])"),
       "missing field `name`" + at(R"("card_regions_4": [{"dx_ratio": 0, "y_ratio": 0, "w_ratio": 0, "h_ratio": 0})")},
      // A record of the wrong kind is reported before its opening bracket is read.
      {with(R"("card_regions_4": [["a", 0, 0, 0, 0]])"),
       "invalid type: sequence, expected struct CardRegion" + at(R"("card_regions_4": [)")},
      {with(R"("card_regions_4": {})"), "invalid type: map, expected a sequence" + at(R"("card_regions_4": )")},
      {with("\"band\": \"x\"") + " x", "trailing characters" + at("\"band\": \"x\"} x")},
      {"[1500]", "invalid type: sequence, expected struct Config at line 1 column 0"},
      {with("\"band\": \"x\"") + "\n{}", "trailing characters at line 2 column 1"},
      {"\xEF\xBB\xBF" + with("\"band\": \"x\""), "expected value at line 1 column 1"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{\"poll_idle_ms\": 1500,", "EOF while parsing a value at line 1 column 22"},
  };
  for (const auto& c : cases) {
    auto r = config::parse_config(c.text);
    ASSERT_FALSE(r.ok()) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
}

// Two prefixes separate the steps: one for reading the file, with its path, and one for parsing
// the text.
TEST_F(ConfigFile, LoadErrorsNameTheStep) {
  const fs::path missing = dir_ / "missing.json";
  auto r = config::Config::load(missing);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "无法读取配置文件 " + missing.string() + ": No such file or directory");

  const fs::path latin1 = dir_ / "latin1.json";
  // The byte E9 starts a three-byte sequence in UTF-8, but a quote follows it. The text is refused
  // in the reading step, before any JSON is parsed.
  write_bytes(latin1, with("\"band\": \"caf\xE9\""));
  r = config::Config::load(latin1);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "无法读取配置文件 " + latin1.string() + ": stream did not contain valid UTF-8");

  const fs::path bom = dir_ / "bom.json";
  // A byte order mark is valid UTF-8, so this file passes the reading step and fails in the
  // parser.
  write_bytes(bom, "\xEF\xBB\xBF" + with("\"band\": \"x\""));
  r = config::Config::load(bom);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "解析配置文件失败: expected value at line 1 column 1");

  const fs::path dup = dir_ / "dup.json";
  // The required keys are missing too, yet the duplicate is reported: it is found as the key is
  // read, before the closing brace. Two spaces and the six characters of `"band"` end at column 8.
  write_bytes(dup, "{\n  \"band\": \"a\",\n  \"band\": \"a\"\n}");
  r = config::Config::load(dup);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error(), "解析配置文件失败: duplicate field `band` at line 3 column 8");
}

TEST_F(ConfigFile, UnknownKeysDisappearAtTheNextSave) {
  const fs::path path = dir_ / "config.json";
  write_bytes(path, with(R"("retired": {"x": [1, 2]})"));
  auto loaded = config::Config::load(path);
  ASSERT_TRUE(loaded.ok());
  ASSERT_TRUE(loaded->save(path).ok());
  // Saving writes from the loaded settings, not from the old text, so a key without a field has
  // nowhere to survive.
  EXPECT_EQ(read_bytes(path).find("retired"), std::string::npos);
  EXPECT_TRUE(config::Config::load(path).ok());
}

TEST_F(ConfigFile, SaveReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  const fs::path path = dir_ / "config.json";
  // Long filler makes leftovers visible: if a shorter text were written over it in place, the file
  // would still end in `x` and not in the closing brace checked below.
  write_bytes(path, std::string(5000, 'x'));
  auto c = *config::Config::load(data("required_only.json"));
  c.band = "casual";
  ASSERT_TRUE(c.save(path).ok());
  EXPECT_EQ(config::Config::load(path)->band, "casual");
  EXPECT_EQ(read_bytes(path).back(), '}');
  EXPECT_FALSE(fs::exists(config::temporary_path_for(path)));
}

TEST_F(ConfigFile, FailedSaveKeepsTheOldFile) {
  const fs::path path = dir_ / "config.json";
  const std::string old = read_bytes(data("required_only.json"));
  write_bytes(path, old);
  auto c = *config::Config::load(path);
  c.band = "high";
  // Something in the way of the temporary file: nothing may be written.
  fs::create_directory(config::temporary_path_for(path));
  auto saved = c.save(path);
  ASSERT_FALSE(saved.ok());
  // This cause comes from opening the temporary path, which shows that the save stopped there and
  // never reached the target.
  expect_save_failure(saved.error(), "Is a directory");
  EXPECT_EQ(read_bytes(path), old);
}

TEST_F(ConfigFile, FailedRenameRemovesTheTemporaryFile) {
  const fs::path path = dir_ / "config.json";
  fs::create_directory(path);
  // A directory with content cannot be replaced by renaming a file onto it, so the temporary file
  // is written and the last step fails. The entry also shows afterwards that the target was left
  // alone.
  fs::create_directory(path / "inside");
  auto c = *config::Config::load(data("required_only.json"));
  auto saved = c.save(path);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error().rfind("保存配置失败: ", 0), 0u) << saved.error();
  EXPECT_FALSE(fs::exists(config::temporary_path_for(path)));
  EXPECT_TRUE(fs::exists(path / "inside"));
}

TEST_F(ConfigFile, SaveIntoAMissingFolderFails) {
  auto c = *config::Config::load(data("required_only.json"));
  // save() does not create missing parent folders; it reports the failure to the caller.
  auto saved = c.save(dir_ / "absent" / "config.json");
  ASSERT_FALSE(saved.ok());
  expect_save_failure(saved.error(), "No such file or directory");
}

TEST_F(ConfigFile, NonFiniteNumbersAreNotWrittenAsAnUnreadableFile) {
  const fs::path path = dir_ / "config.json";
  const std::string old = read_bytes(data("required_only.json"));
  write_bytes(path, old);
  auto c = *config::Config::load(path);
  // JSON has no notation for infinity, so rendering has to fail, and it must do so before the
  // existing file is touched.
  c.hud_scale = std::numeric_limits<float>::infinity();
  auto saved = c.save(path);
  ASSERT_FALSE(saved.ok());
  EXPECT_EQ(saved.error(), "序列化配置失败: `hud_scale` is not a finite number");
  EXPECT_EQ(read_bytes(path), old);

  // A value beyond f32 loads as infinity; it must not turn into null on disk.
  auto huge = config::parse_config(with(R"("hud_scale": 1e39)"));
  ASSERT_TRUE(huge.ok());
  // The unqualified call is found through its argument, whose type lives in namespace config.
  // Parsing 1e39 succeeds because the f32 maximum is about 3.4e38 and larger values become
  // infinity; the refusal comes at rendering.
  EXPECT_FALSE(render_config(*huge).ok());
}

TEST(ConfigRender, F32ValuesRoundTrip) {
  // The edge cases include the smallest subnormal (1e-45), the largest finite f32 (3.4028235e38),
  // 2 to the power 24, from where f32 no longer holds every integer, and negative zero.
  const float values[] = {0.1f, 0.392f, -0.3075f, 1.0f / 3.0f, 16777216.0f, 1e-45f, 3.4028235e38f, -0.0f, 0.85f};
  for (float v : values) {
    // The other fields keep their initial values; the rendered text still has to contain the
    // required keys, or parsing it back would fail.
    config::Config c;
    c.hud_scale = v;
    c.min_match_score = v;
    c.card_regions = {{"r", v, v, v, v}};
    auto text = config::render_config(c);
    ASSERT_TRUE(text.ok());
    auto back = config::parse_config(*text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(back->hud_scale, v);
    // Equality treats -0.0 and 0.0 as the same, so the sign is compared separately.
    EXPECT_EQ(std::signbit(back->hud_scale), std::signbit(v));
    EXPECT_EQ(back->card_regions[0].w_ratio, v);
  }
}

}  // namespace

namespace {

// The copy that comes with the installation must load, in the layout a save writes.
TEST(ConfigDefaults, InstalledFileLoadsAndIsInSavedForm) {
  const fs::path installed = fs::path(VORLINK_SOURCE_DIR) / "resources" / "config.json";
  auto c = config::Config::load(installed);
  ASSERT_TRUE(c.ok()) << c.error();
  // Rendering to a string leaves the installed file itself unwritten.
  auto text = config::render_config(*c);
  ASSERT_TRUE(text.ok());
  // Rendered text ends at the closing brace, so line breaks at the end of the file are dropped
  // before comparing. Any other difference in layout fails the test.
  std::string on_disk = read_bytes(installed);
  while (!on_disk.empty() && (on_disk.back() == '\n' || on_disk.back() == '\r')) on_disk.pop_back();
  EXPECT_EQ(*text, on_disk);
}

}  // namespace
