#pragma once
// Where the running executable lies, and the base directory every file of the
// program is resolved against.

#include <filesystem>
#include <optional>

namespace platform {

// Full path of the running executable, when the system tells it.
std::optional<std::filesystem::path> executable_path();

// The working directory when it holds an entry named config.json (any kind,
// links followed), else the directory of the running executable, else the
// working directory ("." when even that cannot be read). Evaluated afresh.
std::filesystem::path base_dir();

// The rule of base_dir on given facts.
std::filesystem::path choose_base_dir(const std::optional<std::filesystem::path>& working_dir,
                                      bool working_dir_has_config,
                                      const std::optional<std::filesystem::path>& executable);

}  // namespace platform
