#pragma once
// Readers of the panel records from JSON, for the page tests only: the program
// itself never reads these records back. A fixture key that the real writer
// does not produce is an error, so fixtures cannot drift from the records.

#include <string>

#include <nlohmann/json.hpp>

#include "matcher/hero_guide.h"
#include "sgp/records.h"
#include "web_panel/state.h"

namespace page_fixtures {

// Each throws std::runtime_error (or nlohmann's errors) on a key or value the
// record does not have.
web_panel::AppStatusDto read_status(const nlohmann::json& j);
sgp::MatchPanelSnapshot read_snapshot(const nlohmann::json& j);
matcher::HeroBuildInfo read_guide(const nlohmann::json& j);

// The bodies the real server writes for them.
std::string status_text(const web_panel::AppStatusDto& status);
std::string snapshot_text(const sgp::MatchPanelSnapshot& snapshot);

}  // namespace page_fixtures
