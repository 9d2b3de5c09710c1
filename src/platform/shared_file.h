#pragma once
// Reading a file that another program keeps open, such as the game client's
// lockfile, without standing in that program's way.

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The whole file, opened so that others may go on reading, writing, renaming
// and deleting it meanwhile; nothing when it cannot be opened or read.
std::optional<std::string> read_file_shared(const std::filesystem::path& path);

}  // namespace platform
