// The lockfile as the game client keeps it: open, with delete access.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "platform/shared_file.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

TEST(SharedFileWin32, ReadsAFileHeldOpenWithDeleteAccessAndLetsItGo) {
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  const fs::path path = fs::temp_directory_path() / (L"vorlink-锁-" + std::to_wstring(stamp));
  const std::string bytes = "LeagueClient:1:2:token:https";
  std::ofstream(path, std::ios::binary) << bytes;

  // Deleted when its last handle closes; every open beside it must share delete.
  HANDLE holder = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE) << GetLastError();
  EXPECT_EQ(read_file_shared(path), bytes);
  CloseHandle(holder);
  EXPECT_FALSE(fs::exists(path));  // our read held nothing back
}

}  // namespace
}  // namespace platform
