#include <system_error>

#include "sgp/mmr_profile.h"

namespace sgp {

std::optional<std::filesystem::path> program_dir() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec || !exe.has_parent_path()) return std::nullopt;
  return exe.parent_path();
}

}  // namespace sgp
