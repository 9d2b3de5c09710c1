#include "fixture_json.h"

#include <stdexcept>

namespace {

// Reads a key when present; absent keys keep the record's default.
template <class T>
void read(const nlohmann::json& j, const char* key, T& field) {
  if (auto it = j.find(key); it != j.end()) it->get_to(field);
}

// Every key of `given` (recursively) must appear in what the real writer wrote.
void check_keys(const nlohmann::json& given, const nlohmann::json& written, const std::string& where) {
  if (given.is_object()) {
    if (!written.is_object()) throw std::runtime_error(where + " is not an object in the record");
    for (const auto& [key, value] : given.items()) {
      auto it = written.find(key);
      if (it == written.end()) throw std::runtime_error("unknown key " + where + "." + key);
      check_keys(value, *it, where + "." + key);
    }
  } else if (given.is_array() && written.is_array()) {
    for (size_t i = 0; i < given.size() && i < written.size(); ++i) {
      check_keys(given[i], written[i], where + "[" + std::to_string(i) + "]");
    }
  }
}

}  // namespace

namespace web_panel {
void from_json(const nlohmann::json& j, BenchHeroDto& v) {
  read(j, "id", v.id);
  read(j, "name", v.name);
  read(j, "win_rate", v.win_rate);
  read(j, "owned", v.owned);
}
void from_json(const nlohmann::json& j, AppStatusDto& v) {
  read(j, "status_text", v.status_text);
  read(j, "app_version", v.app_version);
  read(j, "patch", v.patch);
  read(j, "band", v.band);
  read(j, "show_bench", v.show_bench);
  read(j, "show_build", v.show_build);
  read(j, "hud_scale", v.hud_scale);
  read(j, "auto_open_panel", v.auto_open_panel);
  read(j, "enable_chat_hotkey", v.enable_chat_hotkey);
  read(j, "auto_bench_swap", v.auto_bench_swap);
  read(j, "bench_wishlist_ids", v.bench_wishlist_ids);
  read(j, "bench_champions", v.bench_champions);
  read(j, "calibrate_on", v.calibrate_on);
  read(j, "updating", v.updating);
  read(j, "update_available", v.update_available);
  read(j, "latest_version", v.latest_version);
  read(j, "update_notes", v.update_notes);
  read(j, "update_url", v.update_url);
  read(j, "update_downloading", v.update_downloading);
  read(j, "update_message", v.update_message);
  read(j, "screen_info", v.screen_info);
  read(j, "ocr_ready", v.ocr_ready);
  read(j, "lcu_status", v.lcu_status);
  read(j, "current_champion", v.current_champion);
  read(j, "picked_augments", v.picked_augments);
  read(j, "recent_logs", v.recent_logs);
}
}  // namespace web_panel

namespace sgp {
void from_json(const nlohmann::json& j, MiniMatch& v) {
  read(j, "game_id", v.game_id);
  read(j, "champion_id", v.champion_id);
  read(j, "champion_name", v.champion_name);
  read(j, "kills", v.kills);
  read(j, "deaths", v.deaths);
  read(j, "assists", v.assists);
  read(j, "win", v.win);
  read(j, "queue_id", v.queue_id);
  read(j, "game_creation", v.game_creation);
}
void from_json(const nlohmann::json& j, PlayerReport& v) {
  read(j, "puuid", v.puuid);
  read(j, "name", v.name);
  read(j, "tag", v.tag);
  read(j, "champion_id", v.champion_id);
  read(j, "champion_name", v.champion_name);
  read(j, "solo_rank", v.solo_rank);
  read(j, "flex_rank", v.flex_rank);
  read(j, "est_mmr", v.est_mmr);
  read(j, "est_tier", v.est_tier);
  read(j, "mmr_note", v.mmr_note);
  read(j, "team", v.team);
  read(j, "is_self", v.is_self);
  read(j, "is_last_teammate", v.is_last_teammate);
  read(j, "party_label", v.party_label);
  read(j, "win_rate", v.win_rate);
  read(j, "games", v.games);
  read(j, "kda", v.kda);
  read(j, "streak_text", v.streak_text);
  read(j, "streak_type", v.streak_type);
  read(j, "horse_tier", v.horse_tier);
  read(j, "horse_type", v.horse_type);
  read(j, "recent", v.recent);
  read(j, "matches", v.matches);
}
void from_json(const nlohmann::json& j, MatchPanelSnapshot& v) {
  read(j, "phase", v.phase);
  read(j, "queue_name", v.queue_name);
  read(j, "updated_at", v.updated_at);
  read(j, "sgp_active", v.sgp_active);
  read(j, "match_mmr", v.match_mmr);
  read(j, "match_tier", v.match_tier);
  read(j, "self_mmr", v.self_mmr);
  read(j, "self_tier", v.self_tier);
  read(j, "self_mmr_confidence", v.self_mmr_confidence);
  read(j, "self_mmr_samples", v.self_mmr_samples);
  read(j, "self_mmr_delta", v.self_mmr_delta);
  read(j, "blue_win_rate", v.blue_win_rate);
  read(j, "blue_kda", v.blue_kda);
  read(j, "blue_mmr", v.blue_mmr);
  read(j, "blue_tier", v.blue_tier);
  read(j, "blue_party_summary", v.blue_party_summary);
  read(j, "red_win_rate", v.red_win_rate);
  read(j, "red_kda", v.red_kda);
  read(j, "red_mmr", v.red_mmr);
  read(j, "red_tier", v.red_tier);
  read(j, "red_party_summary", v.red_party_summary);
  read(j, "blue_team", v.blue_team);
  read(j, "red_team", v.red_team);
}
}  // namespace sgp

namespace matcher {
void from_json(const nlohmann::json& j, AugmentBuildRec& v) {
  read(j, "augment_name", v.augment_name);
  read(j, "reason", v.reason);
  read(j, "item_ids", v.item_ids);
  read(j, "item_names", v.item_names);
}
void from_json(const nlohmann::json& j, HeroBuildInfo& v) {
  read(j, "hero_id", v.hero_id);
  read(j, "champion_name", v.champion_name);
  read(j, "win_rate", v.win_rate);
  read(j, "rank", v.rank);
  read(j, "core_build", v.core_build);
  read(j, "core_build_ids", v.core_build_ids);
  read(j, "core_build_wr", v.core_build_wr);
  read(j, "alt_build", v.alt_build);
  read(j, "alt_build_ids", v.alt_build_ids);
  read(j, "alt_build_wr", v.alt_build_wr);
  read(j, "late_items", v.late_items);
  read(j, "late_item_ids", v.late_item_ids);
  read(j, "top_prismatic", v.top_prismatic);
  read(j, "top_gold", v.top_gold);
  read(j, "top_silver", v.top_silver);
  read(j, "spells", v.spells);
  read(j, "spell_ids", v.spell_ids);
  read(j, "enemy_tip", v.enemy_tip);
  read(j, "picked_augments", v.picked_augments);
  read(j, "augment_builds", v.augment_builds);
}
}  // namespace matcher

namespace page_fixtures {

std::string status_text(const web_panel::AppStatusDto& status) {
  web_panel::Locked<web_panel::AppStatusDto> cell(status);
  return web_panel::status_body(cell);
}

std::string snapshot_text(const sgp::MatchPanelSnapshot& snapshot) { return sgp::to_json_bytes(snapshot); }

web_panel::AppStatusDto read_status(const nlohmann::json& j) {
  auto status = j.get<web_panel::AppStatusDto>();
  check_keys(j, nlohmann::json::parse(status_text(status)), "status");
  return status;
}

sgp::MatchPanelSnapshot read_snapshot(const nlohmann::json& j) {
  auto snapshot = j.get<sgp::MatchPanelSnapshot>();
  check_keys(j, nlohmann::json::parse(snapshot_text(snapshot)), "match");
  return snapshot;
}

matcher::HeroBuildInfo read_guide(const nlohmann::json& j) {
  auto guide = j.get<matcher::HeroBuildInfo>();
  check_keys(j, nlohmann::json::parse(matcher::to_compact_json(guide)), "hud");
  return guide;
}

}  // namespace page_fixtures
