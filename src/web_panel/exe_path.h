#pragma once
// Where the running executable lies: the panel looks for data/icon_map.json
// and crash.log beside it after the working directory.

#include <filesystem>
#include <optional>

namespace web_panel {

std::optional<std::filesystem::path> executable_path();

}  // namespace web_panel
