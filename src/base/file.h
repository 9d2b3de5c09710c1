#pragma once
// Reading a whole file into memory, once for every module. The error is the
// system's description of the cause ("No such file or directory", "Is a
// directory"); callers put it into their own user-facing message.

#include <filesystem>
#include <string>

#include "base/result.h"

namespace base {

Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace base
