#pragma once
// The records of the match report: one recent game, one player's row and the
// whole current-match snapshot, with their two JSON forms. The byte-stream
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

namespace base {
class JsonWriter;
}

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
