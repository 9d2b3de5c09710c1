#pragma once
// The installer file's platform side: writing it, holding it, starting it.

#include <filesystem>
#include <memory>
#include <string_view>

#include "base/result.h"
#include "updater/updater.h"

namespace updater::detail {

// Creates the file at `path` (emptied when present) and writes `body` into it.
// On success the file stays open and held: on Windows read-only with writes
// and deletion by others refused, and its content checked to be `body`.
// Errors: "写入更新包失败: {}" (creating), "保存更新包失败: {}" (writing).
base::Result<DownloadedInstaller> store_installer(const std::filesystem::path& path, std::string_view body);

}  // namespace updater::detail
