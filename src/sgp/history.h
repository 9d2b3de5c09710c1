#pragma once
// Readers of recent-game histories and the spectator roster, and the gateway's
// platform table. Pure: the requests are made by the fetcher.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "sgp/records.h"

namespace sgp {

// RFC 3986 percent-encoding of the UTF-8 bytes: unreserved characters stay,
// every other byte becomes %XX with upper-case hex digits.
std::string url_encode_component(std::string_view text);

// Where the gateways live: within a family the host is the lower-case
// platform code followed by the family's suffix.
struct GatewayHosts {
  std::string first_family_suffix;   // HN1, HN10, BGP2
  std::string second_family_suffix;  // TJ100, TJ101, NJ100, GZ100, CQ100
  uint16_t port = 21019;
};

// "https://{host}:{port}" of a platform id (already upper case), or nothing
// for an id without a gateway.
std::optional<std::string> gateway_base_url(std::string_view platform, const GatewayHosts& hosts);

// The gateway's "match-history-query" answer: the player's record of each game
// that lists the player. Nothing when "games" is not an array.
std::optional<History> parse_gateway_history(const nlohmann::json& root, std::string_view puuid);

// The client API's "/lol-match-history/v1/products/lol/{puuid}/matches"
// answer. Nothing when "games"."games" is not an array.
std::optional<History> parse_client_history(const nlohmann::json& root);

// The gateway's spectator answer: blue players first, in payload order.
// Nothing when no usable player is in it.
std::optional<std::vector<SpectatorPlayer>> parse_spectator_roster(const nlohmann::json& root);

inline constexpr const char* kZeroPuuid = "00000000-0000-0000-0000-000000000000";

}  // namespace sgp
