// The data update launcher against stand-in PowerShells on a test PATH: the
// argument vector, the three outcomes and both output streams.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/worker/data_update.h"
#include "worker_harness.h"

namespace {

namespace fs = std::filesystem;

// A folder first on PATH that may hold a stand-in "pwsh"; PATH is restored after.
class TestPath {
 public:
  TestPath() : root_(worker_test::fresh_dir()), base_(root_ / "base dir with spaces") {
    fs::create_directories(root_ / "bin");
    fs::create_directories(base_);
    const char* old = std::getenv("PATH");
    saved_ = old ? old : "";
    ::setenv("PATH", ((root_ / "bin").string() + ":/usr/bin:/bin").c_str(), 1);
  }
  ~TestPath() {
    ::setenv("PATH", saved_.c_str(), 1);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // A pwsh that records its arguments, one per NUL, then runs `body`.
  void install_pwsh(const std::string& body) const {
    const fs::path script = root_ / "bin" / "pwsh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\0' \"$@\" > '" << record().string() << "'\n" << body << "\n";
    ::chmod(script.c_str(), 0755);
  }

  std::vector<std::string> recorded_arguments() const {
    std::ifstream in(record(), std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(in, argument, '\0');) arguments.push_back(argument);
    return arguments;
  }

  const fs::path& base() const { return base_; }
  fs::path record() const { return root_ / "arguments"; }

 private:
  fs::path root_;
  fs::path base_;
  std::string saved_;
};

app::DataUpdateResult run(const TestPath& path, const std::string& band = "normal") {
  return app::run_data_update(*app::system_processes(), path.base(), band);
}

TEST(DataUpdate, TheScriptGetsItsArgumentsEachAsOneEvenWithSpacesInThePath) {
  TestPath path;
  path.install_pwsh("exit 0");
  auto result = run(path, "high");
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result.value(), "high");
  EXPECT_EQ(path.recorded_arguments(),
            (std::vector<std::string>{"-NoProfile", "-ExecutionPolicy", "Bypass", "-File",
                                      (path.base() / "update_data.ps1").string(), "-Band", "high"}));
}

TEST(DataUpdate, AFailingScriptReportsItsTrimmedErrorOutput) {
  struct Case {
    const char* name;
    std::string body;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"error text", "printf '  下载失败: 404 \\n\\n' >&2; echo ignored; exit 1", "数据同步失败: 下载失败: 404"},
      {"only standard output", "echo 'all went wrong'; exit 1", "数据同步失败: "},
      {"not UTF-8", "printf 'bad \\264\\355 bytes' >&2; exit 3", "数据同步失败: bad \xEF\xBF\xBD\xEF\xBF\xBD bytes"},
      {"killed", "kill -9 $$", "数据同步失败: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestPath path;
    path.install_pwsh(c.body);
    auto result = run(path);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), c.error);
  }
}

TEST(DataUpdate, WithoutPowerShellTheFailureSaysPowerShellIsNeeded) {
  TestPath path;
  auto result = run(path);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error(), "启动更新脚本失败: 数据更新需要 PowerShell（未找到 pwsh），请先安装 PowerShell 后重试");
}

TEST(DataUpdate, AScriptFillingBothStreamsDoesNotStall) {
  TestPath path;
  // 1 MiB on each stream, far beyond what a pipe holds, written in turns.
  path.install_pwsh("i=0; while [ $i -lt 64 ]; do head -c 16384 /dev/zero; head -c 16384 /dev/zero >&2; "
                    "i=$((i+1)); done; exit 2");
  auto result = run(path);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().rfind("数据同步失败: ", 0), 0u);
}

TEST(DataUpdate, TheSpawnedRunSendsExactlyOneResult) {
  TestPath path;
  path.install_pwsh("exit 0");
  auto [tx, rx] = base::channel<app::DataUpdateResult>();
  std::vector<std::string> names;
  app::JobSpawner inline_spawn = [&](const std::string& name, std::function<void()> body) {
    names.push_back(name);
    body();
    return true;
  };
  app::spawn_data_update(inline_spawn, app::system_processes(), path.base(), "mid", tx);
  auto first = rx.try_recv();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first.value->value(), "mid");
  EXPECT_FALSE(rx.try_recv().has_value());

  app::JobSpawner refusing = [](const std::string&, std::function<void()>) { return false; };
  app::spawn_data_update(refusing, app::system_processes(), path.base(), "mid", tx);
  auto refused = rx.try_recv();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused.value->error(), "启动更新脚本失败: failed to spawn thread");
}

}  // namespace
