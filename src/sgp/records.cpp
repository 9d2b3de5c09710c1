#include "sgp/records.h"

#include "base/json_fields.h"

namespace sgp {

bool is_placeholder_puuid(const std::string& puuid) { return puuid.starts_with(kPlaceholderPrefix); }

void write_json(base::JsonWriter& out, const MiniMatch& match) { base::json::write_fields(out, match); }
void write_json(base::JsonWriter& out, const PlayerReport& report) { base::json::write_fields(out, report); }
void write_json(base::JsonWriter& out, const MatchPanelSnapshot& snapshot) { base::json::write_fields(out, snapshot); }

std::string to_json_bytes(const MiniMatch& match) { return base::json::to_compact_text(match); }
std::string to_json_bytes(const PlayerReport& report) { return base::json::to_compact_text(report); }
std::string to_json_bytes(const MatchPanelSnapshot& snapshot) { return base::json::to_compact_text(snapshot); }

void to_json(nlohmann::json& out, const MiniMatch& match) { out = base::json::to_value(match); }
void to_json(nlohmann::json& out, const PlayerReport& report) { out = base::json::to_value(report); }
void to_json(nlohmann::json& out, const MatchPanelSnapshot& snapshot) { out = base::json::to_value(snapshot); }

}  // namespace sgp
