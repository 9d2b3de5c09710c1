#pragma once
// The records of the match report: one recent game, one player's row and the
// whole current-match snapshot, with their two JSON forms, both written from
// each record's one field list (`visit_fields`). The byte-stream
// form ("/api/match") keeps declaration order and writes f32 in its shortest
// round-trip text; the value form (nlohmann::json) has sorted keys and every
// f32 widened to double, as the player-search reply carries it.
//
// The working records of the fetch (histories, roster, ranks, profiles) live
// here as well so every unit of the module shares one definition.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/fields.h"

namespace base {
class JsonWriter;
namespace json {
class Reader;
}
}  // namespace base

namespace sgp {

// One game from a player's history, as the report shows it.
struct MiniMatch {
  int64_t game_id = 0;
  int32_t champion_id = 0;
  std::string champion_name;
  int64_t kills = 0;
  int64_t deaths = 0;
  int64_t assists = 0;
  bool win = false;
  int64_t queue_id = 0;
  int64_t game_creation = 0;  // ms since the Unix epoch

  bool operator==(const MiniMatch&) const = default;
};

template <base::FieldsOf<MiniMatch> Self, class Field>
void visit_fields(Self& m, Field&& field) {
  field("game_id", m.game_id);
  field("champion_id", m.champion_id);
  field("champion_name", m.champion_name);
  field("kills", m.kills);
  field("deaths", m.deaths);
  field("assists", m.assists);
  field("win", m.win);
  field("queue_id", m.queue_id);
  field("game_creation", m.game_creation);
}

// One player's row: inside the snapshot, or alone as the player-search answer.
struct PlayerReport {
  std::string puuid;
  std::string name;
  std::string tag;  // "#" + tag line, or empty
  int32_t champion_id = 0;
  std::string champion_name;
  std::string solo_rank;
  std::string flex_rank;
  uint32_t est_mmr = 0;
  std::string est_tier;
  std::string mmr_note;
  std::string team;  // "blue" or "red"
  bool is_self = false;
  bool is_last_teammate = false;
  std::string party_label;
  float win_rate = 0.0f;
  uint64_t games = 0;
  float kda = 0.0f;
  std::string streak_text;
  std::string streak_type;
  std::string horse_tier;
  std::string horse_type;
  std::vector<uint8_t> recent;  // newest first, 1 win / 0 loss
  std::vector<MiniMatch> matches;

  bool operator==(const PlayerReport&) const = default;
};

template <base::FieldsOf<PlayerReport> Self, class Field>
void visit_fields(Self& r, Field&& field) {
  field("puuid", r.puuid);
  field("name", r.name);
  field("tag", r.tag);
  field("champion_id", r.champion_id);
  field("champion_name", r.champion_name);
  field("solo_rank", r.solo_rank);
  field("flex_rank", r.flex_rank);
  field("est_mmr", r.est_mmr);
  field("est_tier", r.est_tier);
  field("mmr_note", r.mmr_note);
  field("team", r.team);
  field("is_self", r.is_self);
  field("is_last_teammate", r.is_last_teammate);
  field("party_label", r.party_label);
  field("win_rate", r.win_rate);
  field("games", r.games);
  field("kda", r.kda);
  field("streak_text", r.streak_text);
  field("streak_type", r.streak_type);
  field("horse_tier", r.horse_tier);
  field("horse_type", r.horse_type);
  field("recent", r.recent);
  field("matches", r.matches);
}

inline constexpr const char* kIdlePhase = "Idle";
inline constexpr const char* kIdleQueueName = "等待进入选人或对局";

// The current-match report; a default-constructed one is the idle report.
struct MatchPanelSnapshot {
  std::string phase = kIdlePhase;
  std::string queue_name = kIdleQueueName;
  uint64_t updated_at = 0;
  bool sgp_active = false;
  uint32_t match_mmr = 0;
  std::string match_tier;
  uint32_t self_mmr = 0;
  std::string self_tier;
  uint32_t self_mmr_confidence = 0;
  uint64_t self_mmr_samples = 0;
  int32_t self_mmr_delta = 0;
  float blue_win_rate = 0.0f;
  float blue_kda = 0.0f;
  uint32_t blue_mmr = 0;
  std::string blue_tier;
  std::string blue_party_summary;
  float red_win_rate = 0.0f;
  float red_kda = 0.0f;
  uint32_t red_mmr = 0;
  std::string red_tier;
  std::string red_party_summary;
  std::vector<PlayerReport> blue_team;
  std::vector<PlayerReport> red_team;

  bool operator==(const MatchPanelSnapshot&) const = default;
};

template <base::FieldsOf<MatchPanelSnapshot> Self, class Field>
void visit_fields(Self& s, Field&& field) {
  field("phase", s.phase);
  field("queue_name", s.queue_name);
  field("updated_at", s.updated_at);
  field("sgp_active", s.sgp_active);
  field("match_mmr", s.match_mmr);
  field("match_tier", s.match_tier);
  field("self_mmr", s.self_mmr);
  field("self_tier", s.self_tier);
  field("self_mmr_confidence", s.self_mmr_confidence);
  field("self_mmr_samples", s.self_mmr_samples);
  field("self_mmr_delta", s.self_mmr_delta);
  field("blue_win_rate", s.blue_win_rate);
  field("blue_kda", s.blue_kda);
  field("blue_mmr", s.blue_mmr);
  field("blue_tier", s.blue_tier);
  field("blue_party_summary", s.blue_party_summary);
  field("red_win_rate", s.red_win_rate);
  field("red_kda", s.red_kda);
  field("red_mmr", s.red_mmr);
  field("red_tier", s.red_tier);
  field("red_party_summary", s.red_party_summary);
  field("blue_team", s.blue_team);
  field("red_team", s.red_team);
}

// Byte-stream form: appends one value to the writer (nests inside other records).
void write_json(base::JsonWriter& out, const MiniMatch& match);
void write_json(base::JsonWriter& out, const PlayerReport& report);
void write_json(base::JsonWriter& out, const MatchPanelSnapshot& snapshot);

// Byte-stream form as compact text.
std::string to_json_bytes(const MiniMatch& match);
std::string to_json_bytes(const PlayerReport& report);
std::string to_json_bytes(const MatchPanelSnapshot& snapshot);

// Value form (sorted keys, f32 widened to double). Also found by ADL, so
// `nlohmann::json j = report;` works.
void to_json(nlohmann::json& out, const MiniMatch& match);
void to_json(nlohmann::json& out, const PlayerReport& report);
void to_json(nlohmann::json& out, const MatchPanelSnapshot& snapshot);

// ---- Working records of the fetch ----

// One recent game of one player, from the gateway or from the client API.
struct RawMatchRecord {
  std::string name;
  std::string tag;
  std::vector<std::string> teammates;   // puuids on the player's team, player included
  std::vector<std::string> all_puuids;  // every participant
  int64_t game_id = 0;
  int64_t team_id = 0;
  int64_t kills = 0;
  int64_t deaths = 0;
  int64_t assists = 0;
  int64_t queue_id = 0;
  int64_t game_creation = 0;  // ms since the Unix epoch
  int32_t champion_id = 0;
  bool win = false;

  bool operator==(const RawMatchRecord&) const = default;
};

using History = std::vector<RawMatchRecord>;

// One player while the current-match report is built.
struct RawParticipant {
  std::string puuid;  // or a placeholder beginning "unknown-"
  std::string name;
  std::string tag;
  std::string team;  // "blue" or "red"
  int32_t champion_id = 0;

  bool operator==(const RawParticipant&) const = default;
};

inline constexpr const char* kPlaceholderPrefix = "unknown-";
bool is_placeholder_puuid(const std::string& puuid);

// A rating sample and its weight.
struct MmrSample {
  float value = 0.0f;
  float weight = 0.0f;
  bool operator==(const MmrSample&) const = default;
};

// A player's ranked standing; the default stands for unranked or unanswered.
struct RankSnapshot {
  std::string solo_rank;
  std::string flex_rank;
  std::optional<MmrSample> mmr_sample;

  bool operator==(const RankSnapshot&) const = default;
};

// One local account's stored rating.
struct MmrProfileEntry {
  uint8_t version = 0;
  float mmr = 0.0f;
  uint32_t games_seen = 0;
  int64_t last_game_id = 0;

  bool operator==(const MmrProfileEntry&) const = default;
};

// The rating as the profile file stores it: a number that rounds beyond the
// largest f32 is out of range.
void read_rating(base::json::Reader& reader, float& out);

template <base::FieldsOf<MmrProfileEntry> Self, class Field>
void visit_fields(Self& e, Field&& field) {
  field("version", e.version);
  field("mmr", e.mmr, base::required, base::read_with(read_rating));
  field("games_seen", e.games_seen, base::required);
  field("last_game_id", e.last_game_id, base::required);
}

inline constexpr uint8_t kMmrProfileVersion = 2;

// A team's one-line summary, copied into the snapshot's blue_* / red_* fields.
struct TeamSummary {
  std::string tier;
  float win_rate = 0.0f;
  float kda = 0.0f;
  uint32_t mmr = 0;
  std::string party_summary;

  bool operator==(const TeamSummary&) const = default;
};

// Gateway access for one fetch or one search.
struct SgpCredentials {
  std::string base_url;  // "https://{host}:21019", no trailing slash
  std::string token;
  std::string platform;  // upper case

  bool operator==(const SgpCredentials&) const = default;
};

// One player of the gateway's spectator roster.
struct SpectatorPlayer {
  std::string team;  // "blue" or "red"
  std::string puuid;
  int32_t champion_id = 0;

  bool operator==(const SpectatorPlayer&) const = default;
};

}  // namespace sgp
