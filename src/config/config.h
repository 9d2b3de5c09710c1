#pragma once
// The settings file config.json: every user setting and recognition tuning
// value. Read once at start (the file is required), written whole after each
// change.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/fields.h"
#include "base/json_strict.h"
#include "base/result.h"

namespace config {

// One card area. Horizontal values are ratios of a 16:9 width derived from the
// screen height (height x 16/9), measured from the screen centre; vertical
// values are ratios of the screen height.
struct CardRegion {
  std::string name;
  float dx_ratio = 0.0f;
  float y_ratio = 0.0f;
  float w_ratio = 0.0f;
  float h_ratio = 0.0f;

  bool operator==(const CardRegion&) const = default;
};

template <base::FieldsOf<CardRegion> Self, class Field>
void visit_fields(Self& r, Field&& field) {
  field("name", r.name, base::required);
  field("dx_ratio", r.dx_ratio, base::required);
  field("y_ratio", r.y_ratio, base::required);
  field("w_ratio", r.w_ratio, base::required);
  field("h_ratio", r.h_ratio, base::required);
}

// A pixel rectangle on the primary screen; computed from a CardRegion, never stored.
struct ScreenRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t w = 0;
  int32_t h = 0;

  bool operator==(const ScreenRect&) const = default;
};

std::string default_band();
std::vector<CardRegion> default_card_regions_4();

struct Config {
  uint64_t poll_idle_ms = 0;
  uint64_t poll_watch_ms = 0;
  uint64_t poll_shown_ms = 0;
  uint64_t min_matched_cards = 0;
  float min_match_score = 0.0f;
  float reroll_diff_threshold = 0.0f;
  std::string band = default_band();
  bool show_champ_select_bench = true;
  bool show_build_and_enemy_tips = true;
  float hud_scale = 1.0f;
  bool auto_open_match_panel = false;
  bool enable_ingame_chat_hotkey = false;
  bool auto_bench_swap = false;
  std::vector<int32_t> bench_wishlist_ids;
  std::optional<std::string> test_mode_champion;
  std::optional<std::string> lol_client_path;
  std::vector<CardRegion> card_regions;
  std::vector<CardRegion> card_regions_4 = default_card_regions_4();
  float badge_y_offset_ratio = 0.0f;

  bool operator==(const Config&) const = default;

  // "无法读取配置文件 {path}: {cause}" or "解析配置文件失败: {description}".
  static base::Result<Config> load(const std::filesystem::path& path);
  // Writes a temporary file beside `path` and renames it over the old file,
  // so a failed save leaves the previous settings intact.
  // "序列化配置失败: {cause}" or "保存配置失败: {cause}".
  base::Result<void> save(const std::filesystem::path& path) const;
};

// The file's keys, read and written in this order. An absent optional key
// keeps the default declared above.
template <base::FieldsOf<Config> Self, class Field>
void visit_fields(Self& c, Field&& field) {
  field("poll_idle_ms", c.poll_idle_ms, base::required);
  field("poll_watch_ms", c.poll_watch_ms, base::required);
  field("poll_shown_ms", c.poll_shown_ms, base::required);
  field("min_matched_cards", c.min_matched_cards, base::required);
  field("min_match_score", c.min_match_score, base::required);
  field("reroll_diff_threshold", c.reroll_diff_threshold, base::required);
  field("band", c.band);
  field("show_champ_select_bench", c.show_champ_select_bench);
  field("show_build_and_enemy_tips", c.show_build_and_enemy_tips);
  field("hud_scale", c.hud_scale);
  field("auto_open_match_panel", c.auto_open_match_panel);
  field("enable_ingame_chat_hotkey", c.enable_ingame_chat_hotkey);
  field("auto_bench_swap", c.auto_bench_swap);
  field("bench_wishlist_ids", c.bench_wishlist_ids);
  field("test_mode_champion", c.test_mode_champion);
  field("lol_client_path", c.lol_client_path);
  field("card_regions", c.card_regions, base::required);
  field("card_regions_4", c.card_regions_4);
  field("badge_y_offset_ratio", c.badge_y_offset_ratio, base::required);
}

// The file's text to the record; the error is the reader's description
// ("missing field `poll_idle_ms` at line 3 column 1").
base::Result<Config> parse_config(std::string_view text);
// The record as the file's pretty text: 19 keys in declaration order, two-space
// indent, no line feed after the closing brace. Fails on a non-finite number,
// which has no JSON form and would make the file unreadable at the next start.
base::Result<std::string> render_config(const Config& config);

void read_json(base::json::Reader& reader, CardRegion& region);
void read_json(base::json::Reader& reader, Config& config);

}  // namespace config
