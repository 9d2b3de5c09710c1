#pragma once
// The icon proxy: champion, item, summoner-spell and augment icons from the
// client's asset area, kept in memory once fetched; when the client cannot
// give an icon, the browser is sent on to the public asset CDN.

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "platform/http_agent.h"
#include "web_panel/icons.h"

namespace web_panel {

// Every icon path the proxy asks the client for lies under this folder: the
// paths come from downloaded documents and icon_map.json, and the request
// carries the client's password.
inline constexpr std::string_view kClientAssetPrefix = "/lol-game-data/assets/";
bool is_client_asset_path(std::string_view path);

// The CDN address of a client asset path: the asset prefix dropped (as often
// as it repeats), leading slashes dropped, the rest lower-cased, under the
// CDN's copy of the client's game data.
std::string lcu_path_to_cd_url(std::string_view cdn_base, std::string_view path);

// The JSON document at `address`, through a new agent with `options`;
// nothing on any failure.
std::optional<nlohmann::json> fetch_cd_json(const platform::HttpAgentOptions& options, const std::string& address);

// The path maps of the client's game-data documents (arrays of records).
IdPathMap id_paths_from_assets(const nlohmann::json& document);          // "id", "iconPath"
AugmentPathMap augment_paths_from_assets(const nlohmann::json& document);  // "id", small and large icon
NamePathMap augment_names_from_assets(const nlohmann::json& document);     // "nameTRA", small icon

}  // namespace web_panel
