#include "config/config.h"

#include <cmath>

#include "base/json_writer.h"
#include "base/utf8_path.h"
#include "config/replace_file.h"

namespace config {

namespace {

void write_region(base::JsonWriter& w, const CardRegion& region) {
  w.begin_object();
  w.key("name").string(region.name);
  w.key("dx_ratio").f32(region.dx_ratio);
  w.key("y_ratio").f32(region.y_ratio);
  w.key("w_ratio").f32(region.w_ratio);
  w.key("h_ratio").f32(region.h_ratio);
  w.end_object();
}

void write_regions(base::JsonWriter& w, const std::vector<CardRegion>& regions) {
  w.begin_array();
  for (const auto& region : regions) write_region(w, region);
  w.end_array();
}

void write_optional_text(base::JsonWriter& w, const std::optional<std::string>& text) {
  if (text)
    w.string(*text);
  else
    w.null();
}

// The first f32 field without a JSON form, if any.
std::optional<std::string> first_non_finite(const Config& c) {
  const std::pair<const char*, float> top[] = {
      {"min_match_score", c.min_match_score},
      {"reroll_diff_threshold", c.reroll_diff_threshold},
      {"hud_scale", c.hud_scale},
      {"badge_y_offset_ratio", c.badge_y_offset_ratio},
  };
  for (const auto& [key, value] : top)
    if (!std::isfinite(value)) return std::string(key);
  for (const auto* list : {&c.card_regions, &c.card_regions_4}) {
    const char* list_key = list == &c.card_regions ? "card_regions" : "card_regions_4";
    for (const auto& r : *list)
      for (float value : {r.dx_ratio, r.y_ratio, r.w_ratio, r.h_ratio})
        if (!std::isfinite(value)) return std::string(list_key);
  }
  return std::nullopt;
}

}  // namespace

std::string default_band() { return "normal"; }

std::vector<CardRegion> default_card_regions_4() {
  return {
      {"card1", -0.3075f, 0.392f, 0.155f, 0.044f},
      {"card2", -0.1025f, 0.392f, 0.155f, 0.044f},
      {"card3", 0.1025f, 0.392f, 0.155f, 0.044f},
      {"card4", 0.3075f, 0.392f, 0.155f, 0.044f},
  };
}

void read_json(base::json::Reader& reader, CardRegion& region) {
  reader.record(
      "CardRegion",
      [&](base::json::Record& f) {
        f.required("name", region.name);
        f.required("dx_ratio", region.dx_ratio);
        f.required("y_ratio", region.y_ratio);
        f.required("w_ratio", region.w_ratio);
        f.required("h_ratio", region.h_ratio);
      },
      base::json::RecordForm::ObjectOnly);
}

void read_json(base::json::Reader& reader, Config& c) {
  reader.record(
      "Config",
      [&](base::json::Record& f) {
        f.required("poll_idle_ms", c.poll_idle_ms);
        f.required("poll_watch_ms", c.poll_watch_ms);
        f.required("poll_shown_ms", c.poll_shown_ms);
        f.required("min_matched_cards", c.min_matched_cards);
        f.required("min_match_score", c.min_match_score);
        f.required("reroll_diff_threshold", c.reroll_diff_threshold);
        f.optional("band", c.band, default_band());
        f.optional("show_champ_select_bench", c.show_champ_select_bench, true);
        f.optional("show_build_and_enemy_tips", c.show_build_and_enemy_tips, true);
        f.optional("hud_scale", c.hud_scale, 1.0f);
        f.optional("auto_open_match_panel", c.auto_open_match_panel, false);
        f.optional("enable_ingame_chat_hotkey", c.enable_ingame_chat_hotkey, false);
        f.optional("auto_bench_swap", c.auto_bench_swap, false);
        f.optional("bench_wishlist_ids", c.bench_wishlist_ids);
        f.optional("test_mode_champion", c.test_mode_champion);
        f.optional("lol_client_path", c.lol_client_path);
        f.required("card_regions", c.card_regions);
        f.optional("card_regions_4", c.card_regions_4, default_card_regions_4());
        f.required("badge_y_offset_ratio", c.badge_y_offset_ratio);
      },
      base::json::RecordForm::ObjectOnly);
}

base::Result<Config> parse_config(std::string_view text) { return base::json::parse<Config>(text); }

base::Result<std::string> render_config(const Config& c) {
  if (auto key = first_non_finite(c)) return base::err("`" + *key + "` is not a finite number");
  base::JsonWriter w(base::JsonWriter::Style::Pretty);
  w.begin_object();
  w.key("poll_idle_ms").unsigned_integer(c.poll_idle_ms);
  w.key("poll_watch_ms").unsigned_integer(c.poll_watch_ms);
  w.key("poll_shown_ms").unsigned_integer(c.poll_shown_ms);
  w.key("min_matched_cards").unsigned_integer(c.min_matched_cards);
  w.key("min_match_score").f32(c.min_match_score);
  w.key("reroll_diff_threshold").f32(c.reroll_diff_threshold);
  w.key("band").string(c.band);
  w.key("show_champ_select_bench").boolean(c.show_champ_select_bench);
  w.key("show_build_and_enemy_tips").boolean(c.show_build_and_enemy_tips);
  w.key("hud_scale").f32(c.hud_scale);
  w.key("auto_open_match_panel").boolean(c.auto_open_match_panel);
  w.key("enable_ingame_chat_hotkey").boolean(c.enable_ingame_chat_hotkey);
  w.key("auto_bench_swap").boolean(c.auto_bench_swap);
  w.key("bench_wishlist_ids").begin_array();
  for (int32_t id : c.bench_wishlist_ids) w.integer(id);
  w.end_array();
  w.key("test_mode_champion");
  write_optional_text(w, c.test_mode_champion);
  w.key("lol_client_path");
  write_optional_text(w, c.lol_client_path);
  w.key("card_regions");
  write_regions(w, c.card_regions);
  w.key("card_regions_4");
  write_regions(w, c.card_regions_4);
  w.key("badge_y_offset_ratio").f32(c.badge_y_offset_ratio);
  w.end_object();
  return w.take();
}

base::Result<Config> Config::load(const std::filesystem::path& path) {
  auto text = base::json::read_utf8_file(path);
  if (!text) return base::err("无法读取配置文件 " + base::path_to_utf8(path) + ": " + text.error());
  auto parsed = parse_config(*text);
  if (!parsed) return base::err("解析配置文件失败: " + parsed.error());
  return parsed;
}

base::Result<void> Config::save(const std::filesystem::path& path) const {
  auto text = render_config(*this);
  if (!text) return base::err("序列化配置失败: " + text.error());
  auto written = replace_file_contents(path, *text);
  if (!written) return base::err("保存配置失败: " + written.error());
  return {};
}

}  // namespace config
