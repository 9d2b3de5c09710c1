// The readers of recent-game histories (gateway and client API), ranks, the
// spectator roster and the stored rating profiles.

#include <nlohmann/json.hpp>

#include "fuzz.h"
#include "sgp/history.h"
#include "sgp/mmr_profile.h"
#include "sgp/rank.h"

namespace {

// The first "puuid" value in the text, so gateway answers find their player.
std::string first_puuid(std::string_view text) {
  constexpr std::string_view key = "\"puuid\":\"";
  const size_t at = text.find(key);
  if (at == std::string_view::npos) return "p";
  const size_t start = at + key.size();
  return std::string(text.substr(start, text.find('"', start) - start));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  const nlohmann::json root = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (!root.is_discarded()) {
    sgp::parse_gateway_history(root, first_puuid(text));
    sgp::parse_client_history(root);
    sgp::parse_spectator_roster(root);
    sgp::rank_snapshot_from_ranked_stats(root);
  }
  if (const auto profiles = sgp::parse_mmr_profiles(text)) {
    // What was read is written and read back unchanged.
    const auto again = sgp::parse_mmr_profiles(sgp::mmr_profiles_to_json(*profiles));
    FUZZ_EXPECT(again.has_value());
    FUZZ_EXPECT(sgp::mmr_profiles_to_json(*again) == sgp::mmr_profiles_to_json(*profiles));
  }
  return 0;
}
