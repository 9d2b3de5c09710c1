#include "sgp/records.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/json_writer.h"

namespace sgp {

namespace {

double widen(float value) { return static_cast<double>(value); }

}  // namespace

bool is_placeholder_puuid(const std::string& puuid) { return puuid.starts_with(kPlaceholderPrefix); }

void write_json(base::JsonWriter& out, const MiniMatch& m) {
  out.begin_object();
  out.key("game_id").integer(m.game_id);
  out.key("champion_id").integer(m.champion_id);
  out.key("champion_name").string(m.champion_name);
  out.key("kills").integer(m.kills);
  out.key("deaths").integer(m.deaths);
  out.key("assists").integer(m.assists);
  out.key("win").boolean(m.win);
  out.key("queue_id").integer(m.queue_id);
  out.key("game_creation").integer(m.game_creation);
  out.end_object();
}

void write_json(base::JsonWriter& out, const PlayerReport& r) {
  out.begin_object();
  out.key("puuid").string(r.puuid);
  out.key("name").string(r.name);
  out.key("tag").string(r.tag);
  out.key("champion_id").integer(r.champion_id);
  out.key("champion_name").string(r.champion_name);
  out.key("solo_rank").string(r.solo_rank);
  out.key("flex_rank").string(r.flex_rank);
  out.key("est_mmr").unsigned_integer(r.est_mmr);
  out.key("est_tier").string(r.est_tier);
  out.key("mmr_note").string(r.mmr_note);
  out.key("team").string(r.team);
  out.key("is_self").boolean(r.is_self);
  out.key("is_last_teammate").boolean(r.is_last_teammate);
  out.key("party_label").string(r.party_label);
  out.key("win_rate").f32(r.win_rate);
  out.key("games").unsigned_integer(r.games);
  out.key("kda").f32(r.kda);
  out.key("streak_text").string(r.streak_text);
  out.key("streak_type").string(r.streak_type);
  out.key("horse_tier").string(r.horse_tier);
  out.key("horse_type").string(r.horse_type);
  out.key("recent").begin_array();
  for (uint8_t result : r.recent) out.unsigned_integer(result);
  out.end_array();
  out.key("matches").begin_array();
  for (const MiniMatch& m : r.matches) write_json(out, m);
  out.end_array();
  out.end_object();
}

void write_json(base::JsonWriter& out, const MatchPanelSnapshot& s) {
  out.begin_object();
  out.key("phase").string(s.phase);
  out.key("queue_name").string(s.queue_name);
  out.key("updated_at").unsigned_integer(s.updated_at);
  out.key("sgp_active").boolean(s.sgp_active);
  out.key("match_mmr").unsigned_integer(s.match_mmr);
  out.key("match_tier").string(s.match_tier);
  out.key("self_mmr").unsigned_integer(s.self_mmr);
  out.key("self_tier").string(s.self_tier);
  out.key("self_mmr_confidence").unsigned_integer(s.self_mmr_confidence);
  out.key("self_mmr_samples").unsigned_integer(s.self_mmr_samples);
  out.key("self_mmr_delta").integer(s.self_mmr_delta);
  out.key("blue_win_rate").f32(s.blue_win_rate);
  out.key("blue_kda").f32(s.blue_kda);
  out.key("blue_mmr").unsigned_integer(s.blue_mmr);
  out.key("blue_tier").string(s.blue_tier);
  out.key("blue_party_summary").string(s.blue_party_summary);
  out.key("red_win_rate").f32(s.red_win_rate);
  out.key("red_kda").f32(s.red_kda);
  out.key("red_mmr").unsigned_integer(s.red_mmr);
  out.key("red_tier").string(s.red_tier);
  out.key("red_party_summary").string(s.red_party_summary);
  out.key("blue_team").begin_array();
  for (const PlayerReport& r : s.blue_team) write_json(out, r);
  out.end_array();
  out.key("red_team").begin_array();
  for (const PlayerReport& r : s.red_team) write_json(out, r);
  out.end_array();
  out.end_object();
}

namespace {

template <class Record>
std::string compact(const Record& record) {
  base::JsonWriter out;
  write_json(out, record);
  return out.take();
}

// A non-finite f32 has no JSON number; the byte-stream form writes null too.
nlohmann::json f32_value(float value) {
  if (!std::isfinite(value)) return nullptr;
  return widen(value);
}

}  // namespace

std::string to_json_bytes(const MiniMatch& match) { return compact(match); }
std::string to_json_bytes(const PlayerReport& report) { return compact(report); }
std::string to_json_bytes(const MatchPanelSnapshot& snapshot) { return compact(snapshot); }

void to_json(nlohmann::json& out, const MiniMatch& m) {
  out = nlohmann::json::object();
  out["game_id"] = m.game_id;
  out["champion_id"] = m.champion_id;
  out["champion_name"] = m.champion_name;
  out["kills"] = m.kills;
  out["deaths"] = m.deaths;
  out["assists"] = m.assists;
  out["win"] = m.win;
  out["queue_id"] = m.queue_id;
  out["game_creation"] = m.game_creation;
}

void to_json(nlohmann::json& out, const PlayerReport& r) {
  out = nlohmann::json::object();
  out["puuid"] = r.puuid;
  out["name"] = r.name;
  out["tag"] = r.tag;
  out["champion_id"] = r.champion_id;
  out["champion_name"] = r.champion_name;
  out["solo_rank"] = r.solo_rank;
  out["flex_rank"] = r.flex_rank;
  out["est_mmr"] = r.est_mmr;
  out["est_tier"] = r.est_tier;
  out["mmr_note"] = r.mmr_note;
  out["team"] = r.team;
  out["is_self"] = r.is_self;
  out["is_last_teammate"] = r.is_last_teammate;
  out["party_label"] = r.party_label;
  out["win_rate"] = f32_value(r.win_rate);
  out["games"] = r.games;
  out["kda"] = f32_value(r.kda);
  out["streak_text"] = r.streak_text;
  out["streak_type"] = r.streak_type;
  out["horse_tier"] = r.horse_tier;
  out["horse_type"] = r.horse_type;
  nlohmann::json recent = nlohmann::json::array();
  for (uint8_t result : r.recent) recent.push_back(static_cast<unsigned>(result));
  out["recent"] = std::move(recent);
  nlohmann::json matches = nlohmann::json::array();
  for (const MiniMatch& m : r.matches) matches.push_back(m);
  out["matches"] = std::move(matches);
}

void to_json(nlohmann::json& out, const MatchPanelSnapshot& s) {
  out = nlohmann::json::object();
  out["phase"] = s.phase;
  out["queue_name"] = s.queue_name;
  out["updated_at"] = s.updated_at;
  out["sgp_active"] = s.sgp_active;
  out["match_mmr"] = s.match_mmr;
  out["match_tier"] = s.match_tier;
  out["self_mmr"] = s.self_mmr;
  out["self_tier"] = s.self_tier;
  out["self_mmr_confidence"] = s.self_mmr_confidence;
  out["self_mmr_samples"] = s.self_mmr_samples;
  out["self_mmr_delta"] = s.self_mmr_delta;
  out["blue_win_rate"] = f32_value(s.blue_win_rate);
  out["blue_kda"] = f32_value(s.blue_kda);
  out["blue_mmr"] = s.blue_mmr;
  out["blue_tier"] = s.blue_tier;
  out["blue_party_summary"] = s.blue_party_summary;
  out["red_win_rate"] = f32_value(s.red_win_rate);
  out["red_kda"] = f32_value(s.red_kda);
  out["red_mmr"] = s.red_mmr;
  out["red_tier"] = s.red_tier;
  out["red_party_summary"] = s.red_party_summary;
  nlohmann::json blue = nlohmann::json::array();
  for (const PlayerReport& r : s.blue_team) blue.push_back(r);
  out["blue_team"] = std::move(blue);
  nlohmann::json red = nlohmann::json::array();
  for (const PlayerReport& r : s.red_team) red.push_back(r);
  out["red_team"] = std::move(red);
}

}  // namespace sgp
