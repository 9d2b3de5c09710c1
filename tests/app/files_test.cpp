#include "app/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class RecordingPanel : public base::LogMirror {
 public:
  void push_log(const std::string& line) override {
    std::lock_guard lock(mutex_);
    lines.push_back(line);
  }
  std::mutex mutex_;
  std::vector<std::string> lines;
};

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // A death test's child on Windows is a new process running this fixture
    // again: it takes the folder its parent made, passed on in the environment.
    const std::string variable = "VORLINK_FILES_TEST_DIR_" + name;
    if (const char* inherited = std::getenv(variable.c_str()); inherited && is_death_test_child()) {
      dir_ = inherited;
    } else {
      dir_ = fs::temp_directory_path() / ("files_test_" + std::to_string(::getpid()) + "_" + name);
      fs::remove_all(dir_);
      fs::create_directories(dir_);
      set_environment(variable, dir_.string());
    }
    previous_cwd_ = fs::current_path();
  }
  static bool is_death_test_child() {
    for (const auto& argument : ::testing::internal::GetArgvs()) {
      if (argument.rfind("--gtest_internal_run_death_test", 0) == 0) return true;
    }
    return false;
  }
  static void set_environment(const std::string& name, const std::string& value) {
#ifdef _WIN32
    _putenv_s(name.c_str(), value.c_str());
#else
    setenv(name.c_str(), value.c_str(), 1);
#endif
  }
  void TearDown() override {
    fs::current_path(previous_cwd_);
    fs::remove_all(dir_);
  }
  fs::path dir_;
  fs::path previous_cwd_;
};

TEST(BaseDirRule, ChoosesByConfigThenExecutableThenWorkingDirectory) {
  struct Case {
    std::optional<fs::path> working;
    bool has_config;
    std::optional<fs::path> executable;
    fs::path expected;
  };
  const Case cases[] = {
      {"/w", true, "/opt/vorlink/vorlink", "/w"},
      {"/w", false, "/opt/vorlink/vorlink", "/opt/vorlink"},
      {"/w", false, std::nullopt, "/w"},
      {"/w", false, "vorlink", "/w"},  // no parent directory
      {std::nullopt, false, std::nullopt, "."},
      {std::nullopt, true, "/opt/vorlink/vorlink", "."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(app::choose_base_dir(c.working, c.has_config, c.executable), c.expected)
        << c.working.value_or("(none)") << " " << c.has_config;
  }
}

TEST_F(FilesTest, BaseDirIsTheWorkingDirectoryWhenItHoldsConfigJson) {
  const fs::path exe_dir = app::executable_path()->parent_path();
  ASSERT_NE(fs::canonical(exe_dir), fs::canonical(dir_));
  fs::current_path(dir_);
  EXPECT_EQ(fs::canonical(app::base_dir()), fs::canonical(exe_dir));

  std::ofstream(dir_ / "config.json") << "{}";
  EXPECT_EQ(fs::canonical(app::base_dir()), fs::canonical(dir_));

  // Any kind of entry counts; a link counts by what it points to.
  fs::remove(dir_ / "config.json");
  fs::create_directory(dir_ / "config.json");
  EXPECT_EQ(fs::canonical(app::base_dir()), fs::canonical(dir_));
  fs::remove(dir_ / "config.json");
  std::error_code no_links;
  fs::create_symlink(dir_ / "nowhere.json", dir_ / "config.json", no_links);
  if (no_links) {
    std::cout << "no symbolic links on this system (" << no_links.message() << "): the dangling link is not tried\n";
    return;
  }
  EXPECT_EQ(fs::canonical(app::base_dir()), fs::canonical(exe_dir));
}

TEST(ExecutablePath, NamesThisTestProgram) {
  auto path = app::executable_path();
  ASSERT_TRUE(path.has_value());
  EXPECT_TRUE(fs::exists(*path));
  EXPECT_NE(path->filename().string().find("app_core_tests"), std::string::npos) << *path;
}

TEST_F(FilesTest, LogLineAppendsOneLinePerCallAndMirrorsIt) {
  RecordingPanel panel;
  app::log_line(dir_, &panel, "[对局开始] 第一行");
  app::log_line(dir_, nullptr, "两行\n消息");
  app::log_line(dir_, &panel, "");
  app::log_line(dir_, &panel, "KIWI\r\n[1799999999] FORGED\xE2\x80\xA8x");
  const std::string text = read_bytes(dir_ / "helper.log");
  const std::regex expected(
      "\\[\\d+\\] \\[对局开始\\] 第一行\n"
      "\\[\\d+\\] 两行 消息\n"
      "\\[\\d+\\] \n"
      "\\[\\d+\\] KIWI  \\[1799999999\\] FORGED x\n");
  EXPECT_TRUE(std::regex_match(text, expected)) << text;
  ASSERT_EQ(panel.lines.size(), 3u);
  EXPECT_TRUE(std::regex_match(panel.lines[0], std::regex("\\[\\d+\\] \\[对局开始\\] 第一行")));
  EXPECT_EQ(split_lines(text)[0], panel.lines[0]);
  // The panel's copy is the file's line: no forged line reaches the diagnostics either.
  EXPECT_EQ(split_lines(text)[3], panel.lines[2]);
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

TEST(LogLineFormat, TimeInBracketsThenTheMessage) {
  EXPECT_EQ(app::format_log_line(1700000000, "助手正常退出"), "[1700000000] 助手正常退出");
  EXPECT_EQ(app::format_log_line(0, "[错误] x"), "[0] [错误] x");
}

TEST_F(FilesTest, LogLineKeepsWhatTheFileHeldAndSurvivesAMissingFolder) {
  std::ofstream(dir_ / "helper.log", std::ios::binary) << "old line\n";
  app::log_line(dir_, nullptr, "new");
  const auto lines = split_lines(read_bytes(dir_ / "helper.log"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "old line");

  RecordingPanel panel;
  app::log_line(dir_ / "absent", &panel, "lost on disk");
  EXPECT_FALSE(fs::exists(dir_ / "absent"));
  EXPECT_EQ(panel.lines.size(), 1u);
}

TEST_F(FilesTest, ConcurrentLinesNeverInterleave) {
  constexpr int kThreads = 12;
  constexpr int kLinesEach = 150;
  RecordingPanel panel;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Long enough to exceed any stream buffer, so a split write would show.
      const std::string body(3000 + t * 411, static_cast<char>('a' + t));
      for (int i = 0; i < kLinesEach; ++i)
        app::log_line(dir_, &panel, "t" + std::to_string(t) + " " + std::to_string(i) + " " + body);
    });
  }
  for (auto& thread : threads) thread.join();

  const std::string text = read_bytes(dir_ / "helper.log");
  ASSERT_EQ(text.back(), '\n');
  const auto lines = split_lines(text);
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesEach));
  std::set<std::pair<int, int>> seen;
  // "[secs] t{thread} {index} {body}", read by hand: a regular expression
  // recurses once per body character and overflows the stack under sanitizers.
  for (const auto& line : lines) {
    const size_t close = line.find("] t");
    ASSERT_TRUE(line.size() > 1 && line[0] == '[' && close != std::string::npos) << line.substr(0, 80);
    ASSERT_EQ(line.find_first_not_of("0123456789", 1), close) << line.substr(0, 80);
    std::istringstream fields(line.substr(close + 3));
    int t = -1, i = -1;
    std::string body;
    ASSERT_TRUE(fields >> t >> i >> body) << line.substr(0, 80);
    ASSERT_TRUE(fields.eof() || fields.peek() == EOF) << line.substr(0, 80);
    ASSERT_TRUE(t >= 0 && t < kThreads) << line.substr(0, 80);
    EXPECT_EQ(line, "[" + line.substr(1, close - 1) + "] t" + std::to_string(t) + " " + std::to_string(i) + " " +
                        std::string(3000 + t * 411, static_cast<char>('a' + t)));
    seen.insert({t, i});
  }
  EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kLinesEach));
  EXPECT_EQ(panel.lines.size(), static_cast<size_t>(kThreads * kLinesEach));
}

TEST(CrashRecordFormat, ExactLayout) {
  base::FailureReport report{"src/app/worker.cpp", 120, 9, "index out of bounds"};
  EXPECT_EQ(app::format_crash_record(1700000000, report),
            "[1700000000] CRASH at src/app/worker.cpp:120:9 | index out of bounds\n");
  base::FailureReport forged{"a.cpp", 1, 2, "bad\n[1799999999] FORGED"};
  EXPECT_EQ(app::format_crash_record(1700000000, forged), "[1700000000] CRASH at a.cpp:1:2 | bad [1799999999] FORGED\n");
}

TEST_F(FilesTest, CrashHookKeepsOnlyTheLatestRecordInTheBaseDirectory) {
  std::ofstream(dir_ / "config.json") << "{}";
  fs::current_path(dir_);
  app::crash_hook({"a.cpp", 1, 2, "first failure with a long message that must not survive"});
  app::crash_hook({"b.cpp", 3, 4, "second"});
  EXPECT_TRUE(std::regex_match(read_bytes(dir_ / "crash.log"), std::regex("\\[\\d+\\] CRASH at b.cpp:3:4 \\| second\n")));
}

// Waits for a detached thread's crash record to be complete.
std::string wait_for_record(const fs::path& path) {
  for (int i = 0; i < 500; ++i) {
    const std::string text = read_bytes(path);
    if (!text.empty() && text.back() == '\n') return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return read_bytes(path);
}

TEST_F(FilesTest, FailuresOfDetachedThreadsAreRecorded) {
  std::ofstream(dir_ / "config.json") << "{}";
  fs::current_path(dir_);
  app::install_crash_hook();

  ASSERT_TRUE(base::spawn_detached("thrower", [] { throw 42; }));
  EXPECT_TRUE(std::regex_match(wait_for_record(dir_ / "crash.log"),
                               std::regex("\\[\\d+\\] CRASH at .+:\\d+:\\d+ \\| panic\n")));
  fs::remove(dir_ / "crash.log");

  const auto where = std::source_location::current();
  ASSERT_TRUE(base::spawn_detached("panicker", [where] { throw base::Panic("数据坏了", where); }));
  const std::string expected = std::string("CRASH at ") + where.file_name() + ":" + std::to_string(where.line()) +
                               ":" + std::to_string(where.column()) + " | 数据坏了\n";
  const std::string record = wait_for_record(dir_ / "crash.log");
  EXPECT_NE(record.find(expected), std::string::npos) << record;
}

TEST_F(FilesTest, AnUncaughtExceptionEndsTheProcessWithCode101AfterTheRecord) {
  std::ofstream(dir_ / "config.json") << "{}";
  fs::current_path(dir_);
  EXPECT_EXIT(
      {
        app::install_crash_hook();
        std::thread([] { throw std::runtime_error("未处理的错误"); }).join();
      },
      ::testing::ExitedWithCode(app::kFatalExitCode), "^$");
  EXPECT_TRUE(std::regex_match(read_bytes(dir_ / "crash.log"),
                               std::regex("\\[\\d+\\] CRASH at .+:\\d+:\\d+ \\| 未处理的错误\n")));

  EXPECT_EXIT(
      {
        app::install_crash_hook();
        std::thread([] { throw 7; }).join();
      },
      ::testing::ExitedWithCode(app::kFatalExitCode), "^$");
  EXPECT_TRUE(std::regex_match(read_bytes(dir_ / "crash.log"), std::regex("\\[\\d+\\] CRASH at .+ \\| panic\n")));
}

}  // namespace
