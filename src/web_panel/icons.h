#pragma once
// The icon proxy's caches and client asset path maps, and their preload from
// the optional icon_map.json.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/synchronized.h"
#include "web_panel/state.h"

namespace web_panel {

using IdPathMap = std::map<int32_t, std::string>;
using AugmentPathMap = std::map<int32_t, std::pair<std::string, std::string>>;  // small, large
using NamePathMap = std::map<std::string, std::string>;

// An absent map is not loaded yet; the proxy loads it on first use.
struct IconState {
  base::Synchronized<std::map<int32_t, std::string>> champion_icons;  // id -> image bytes
  base::Synchronized<std::map<std::string, std::string>> icon_bytes;  // cache key -> image bytes
  base::Synchronized<std::optional<IdPathMap>> items;
  base::Synchronized<std::optional<IdPathMap>> spells;
  base::Synchronized<std::optional<AugmentPathMap>> augments;
  base::Synchronized<std::optional<NamePathMap>> augment_names;
};

// Letters and digits of any script, lower-cased; everything else dropped.
std::string normalize_aug_key(std::string_view name);

// The four maps of an icon_map.json object; a map without entries stays absent.
struct IconMaps {
  std::optional<IdPathMap> items;
  std::optional<IdPathMap> spells;
  std::optional<AugmentPathMap> augments;
  std::optional<NamePathMap> augment_names;
};
IconMaps parse_icon_map(const nlohmann::json& document);

// The first candidate that is a readable, valid UTF-8 JSON file; nothing when none is.
std::optional<IconMaps> load_icon_map(const std::vector<std::filesystem::path>& candidates);

// data/icon_map.json under the working directory, then beside the executable.
std::vector<std::filesystem::path> icon_map_candidates();

void preload(IconState& icons, IconMaps maps);

}  // namespace web_panel
