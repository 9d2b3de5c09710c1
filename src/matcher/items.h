#pragma once
// Display names of item ids for the hero guide.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace matcher {

struct ChampionStats;

// The hero's own id/name pairs (core build, then alternative build, then late
// items) first, then the built-in table, else "装备#<id>".
std::string item_cn_name(int32_t item_id, const ChampionStats& hero);

// The built-in name of an item, when the table knows it.
std::optional<std::string_view> builtin_item_name(int32_t item_id);

}  // namespace matcher
