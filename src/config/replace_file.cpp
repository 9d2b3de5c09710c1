/*
 * Names the temporary file by appending, so config.json becomes config.json.tmp beside it.
 */
#include "config/replace_file.h"

namespace config {

std::filesystem::path temporary_path_for(const std::filesystem::path& path) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  return temporary;
}

}  // namespace config
