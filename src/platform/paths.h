#pragma once
// Where the running executable lies.

#include <filesystem>
#include <optional>

namespace platform {

// Full path of the running executable, when the system tells it.
std::optional<std::filesystem::path> executable_path();

}  // namespace platform
