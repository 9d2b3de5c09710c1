#include "platform/shared_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "base/utf8_path.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class SharedFile : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    folder_ = fs::temp_directory_path() / base::path_from_utf8("vorlink-共享-" + std::to_string(stamp));
    fs::create_directories(folder_);
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
  fs::path write(const std::string& utf8_name, const std::string& bytes) {
    const fs::path path = folder_ / base::path_from_utf8(utf8_name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  fs::path folder_;
};

TEST_F(SharedFile, ReadsEveryByteUnderAChineseName) {
  std::string bytes = "LeagueClient:1234:5678:秘密:https\r\n";
  bytes += std::string("\0\x01\xff", 3);
  bytes += std::string(10000, 'x');  // beyond one read
  const fs::path path = write("英雄联盟 lockfile", bytes);
  EXPECT_EQ(read_file_shared(path), bytes);
  EXPECT_EQ(read_file_shared(write("empty", "")), "");
}

TEST_F(SharedFile, MissingFileOrFolderGivesNothing) {
  EXPECT_EQ(read_file_shared(folder_ / "missing"), std::nullopt);
  EXPECT_EQ(read_file_shared(folder_), std::nullopt);
}

}  // namespace
}  // namespace platform
