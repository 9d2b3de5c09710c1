#pragma once
// Replacing a file's content without ever leaving it half written.

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace config {

// Writes `bytes` to a temporary file beside `path`, flushes it to the disk and
// renames it over `path` (created when missing). On failure `path` keeps its
// old content, the temporary file is removed and the error is the system's
// description of the cause.
base::Result<void> replace_file_contents(const std::filesystem::path& path, std::string_view bytes);

// The temporary file used by replace_file_contents for `path`.
std::filesystem::path temporary_path_for(const std::filesystem::path& path);

}  // namespace config
