#include <gtest/gtest.h>

#include "updater/release_fake.h"
#include "updater/updater.h"

using updater_test::Answer;
using updater_test::ReleaseFake;

// There is no installer to start on Linux: the launch says so and the
// program keeps running with the file left in place.
TEST(LaunchInstaller, LinuxStartsNothingAndSaysSo) {
  ReleaseFake fake;
  fake.script("files/App.bin", Answer{200, updater_test::installer_body(500'001), "application/octet-stream"});
  auto file = updater::download_installer(fake.url("files/App.bin"), fake.options());
  ASSERT_TRUE(file.ok()) << file.error();
  const auto path = file->path();
  auto launched = updater::launch_installer_and_upgrade(std::move(*file), fake.options());
  ASSERT_FALSE(launched.ok());
  EXPECT_EQ(launched.error().rfind("启动安装程序失败: ", 0), 0u) << launched.error();
  EXPECT_TRUE(std::filesystem::exists(path));
}
