// Starting the installer on Windows: only a file that passes the signature
// check is started, and the stored file stays held from its writing until
// then, so the file checked is the file started.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <thread>

#include "base/file.h"
#include "fakes/fakes_win32.h"
#include "platform/process.h"
#include "updater/installer_file.h"
#include "updater/release_fake.h"
#include "updater/updater.h"

using namespace std::chrono_literals;

namespace {

// The stand-in installer, padded past the smallest size the updater accepts
// (bytes after the image do not change what runs).
std::string marker_program() {
  std::string body = base::read_file(win32_fakes::windows_path(VORLINK_MARKER_PROGRAM)).value_or("");
  EXPECT_GT(body.size(), 2u) << "the stand-in installer is missing";
  if (body.size() < 500'001) body.resize(500'001, '\0');
  return body;
}

std::filesystem::path marker_of(const std::filesystem::path& program) {
  return std::filesystem::path(program.wstring() + L".ran");
}

bool appears_within(const std::filesystem::path& path, std::chrono::milliseconds wait) {
  const auto end = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < end) {
    if (std::filesystem::exists(path)) return true;
    std::this_thread::sleep_for(50ms);
  }
  return std::filesystem::exists(path);
}

}  // namespace

TEST(LaunchInstaller, AnUnsignedInstallerIsRefusedAndNeverStarted) {
  updater_test::ReleaseFake fake;
  const auto path = fake.temp_dir() / "VorlinkTolvyHelper_Update_Setup.exe";
  auto stored = updater::detail::store_installer(path, marker_program());
  ASSERT_TRUE(stored.ok()) << stored.error();
  auto options = fake.options();
  options.installer_signer = "Vorlink Tolvy";

  auto launched = updater::launch_installer_and_upgrade(std::move(*stored), options);
  ASSERT_FALSE(launched.ok());
  EXPECT_EQ(launched.error().rfind("启动安装程序失败: ", 0), 0u) << launched.error();
  EXPECT_GT(launched.error().size(), std::string("启动安装程序失败: ").size());
  std::cout << "[   NOTE   ] refused with: " << launched.error() << "\n";
  EXPECT_FALSE(appears_within(marker_of(path), 1500ms)) << "the refused installer ran";
}

TEST(LaunchInstaller, TheStoredFileIsHeldAgainstWritersYetCanBeStarted) {
  updater_test::ReleaseFake fake;
  const auto path = fake.temp_dir() / "VorlinkTolvyHelper_Update_Setup.exe";
  const std::string body = marker_program();
  {
    auto stored = updater::detail::store_installer(path, body);
    ASSERT_TRUE(stored.ok()) << stored.error();

    HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "another program could open the held installer for writing";
    if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(path.c_str())) << "the held installer could be deleted";
    EXPECT_FALSE(MoveFileW(path.c_str(), (path.wstring() + L".old").c_str())) << "the held installer could be renamed";

    HANDLE reader = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "readers (virus scanners) are shut out";
    if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);

    // What the launch does after the signature check: a program can be
    // started from the held file.
    std::wstring line = platform::quoted_command_line(path, {"/SILENT"});
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &started))
        << GetLastError();
    WaitForSingleObject(started.hProcess, 20'000);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    EXPECT_TRUE(appears_within(marker_of(path), 5s));
  }
  EXPECT_TRUE(DeleteFileW(path.c_str())) << "the file stays held after its installer object is gone";
}

TEST(LaunchInstaller, ASecondDownloadCannotOverwriteAHeldInstaller) {
  updater_test::ReleaseFake fake;
  const auto path = fake.temp_dir() / "VorlinkTolvyHelper_Update_Setup.exe";
  auto first = updater::detail::store_installer(path, marker_program());
  ASSERT_TRUE(first.ok()) << first.error();
  auto second = updater::detail::store_installer(path, updater_test::installer_body(500'001));
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().rfind("写入更新包失败: ", 0), 0u) << second.error();
}
