#pragma once
// Pieces of a report row shared by the current-match report and the search.

#include <cstdint>
#include <string>

#include "sgp/records.h"

namespace matcher {
class AugmentDatabase;
}

namespace sgp {

// The champion's display name from the statistics database, else "#" and the id.
std::string champion_display_name(const matcher::AugmentDatabase& db, int32_t champion_id);

// One history record as a game of the report.
MiniMatch to_mini_match(const RawMatchRecord& record, const matcher::AugmentDatabase& db);

}  // namespace sgp
