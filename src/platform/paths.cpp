#include "platform/paths.h"

#include <system_error>

namespace platform {

namespace fs = std::filesystem;

fs::path choose_base_dir(const std::optional<fs::path>& working_dir, bool working_dir_has_config,
                         const std::optional<fs::path>& executable) {
  const fs::path working = working_dir.value_or(".");
  if (working_dir_has_config) return working;
  if (executable && executable->has_parent_path()) return executable->parent_path();
  return working;
}

fs::path base_dir() {
  std::error_code ec;
  std::optional<fs::path> working;
  if (fs::path cwd = fs::current_path(ec); !ec) working = cwd;
  const bool has_config = fs::exists(working.value_or(".") / "config.json", ec);
  return choose_base_dir(working, has_config, executable_path());
}

}  // namespace platform
