#include "platform/process.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <cstdlib>

#include "platform/wide_text_win32.h"

namespace platform {
namespace {

std::filesystem::path this_executable() {
  std::wstring buffer(32768, L'\0');
  buffer.resize(GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size())));
  return buffer;
}

// Child side of the tests below: prints its arguments and what it learns of
// its window and console, then ends with the code asked for.
TEST(ProcessChild, DISABLED_Report) {
  const char* code = std::getenv("VORLINK_CHILD_EXIT");
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  for (int i = 1; i < argc; ++i) {
    const std::string argument = narrow(argv[i]);
    if (argument.rfind("--gtest", 0) != 0) std::printf("arg[%s]\n", argument.c_str());
  }
  LocalFree(argv);
  STARTUPINFOW startup{};
  GetStartupInfoW(&startup);
  std::printf("show=%d\n", (startup.dwFlags & STARTF_USESHOWWINDOW) ? startup.wShowWindow : -1);
  std::printf("console_window=%d\n", GetConsoleWindow() != nullptr ? 1 : 0);
  char byte;
  DWORD got = 0;
  const BOOL read = ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &got, nullptr);
  std::printf("stdin_bytes=%lu\n", read ? static_cast<unsigned long>(got) : 0ul);
  std::fprintf(stderr, "to stderr\n");
  std::fflush(nullptr);
  std::_Exit(code ? std::atoi(code) : 0);
}

base::Result<ProcessOutput> run_child(int exit_code, std::vector<std::string> arguments) {
  SetEnvironmentVariableW(L"VORLINK_CHILD_EXIT", std::to_wstring(exit_code).c_str());
  arguments.insert(arguments.begin(), {"--gtest_also_run_disabled_tests", "--gtest_filter=ProcessChild.DISABLED_Report"});
  auto result = run_hidden(this_executable(), arguments);
  SetEnvironmentVariableW(L"VORLINK_CHILD_EXIT", nullptr);
  if (result) {
    // The child's C runtime writes text mode: "\r\n" line ends.
    std::string& out = result->standard_output;
    for (auto at = out.find("\r\n"); at != std::string::npos; at = out.find("\r\n", at)) out.erase(at, 1);
  }
  return result;
}

TEST(Process, ExitCodeAndBothOutputsComeBack) {
  for (int code : {0, 3, 255}) {
    auto run = run_child(code, {});
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_EQ(run->exit_code, code);
    EXPECT_NE(run->standard_output.find("stdin_bytes=0"), std::string::npos) << run->standard_output;
    EXPECT_NE(run->standard_error.find("to stderr"), std::string::npos) << run->standard_error;
  }
}

TEST(Process, RunsHiddenWithoutAConsoleWindow) {
  auto run = run_child(0, {});
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_NE(run->standard_output.find("show=" + std::to_string(SW_HIDE)), std::string::npos) << run->standard_output;
  EXPECT_NE(run->standard_output.find("console_window=0"), std::string::npos) << run->standard_output;
}

TEST(Process, ArgumentsArriveUnchangedThroughTheQuoting) {
  const std::vector<std::string> arguments = {
      "plain", "two words", "", "quote\"inside", "trailing\\", "back\\\\\"slash", "中文 参数",
      "(Get-CimInstance Win32_Process -Filter \"Name='LeagueClientUx.exe'\")"};
  auto run = run_child(0, arguments);
  ASSERT_TRUE(run.ok()) << run.error();
  std::string expected;
  for (const auto& a : arguments) expected += "arg[" + a + "]\n";
  EXPECT_NE(run->standard_output.find(expected), std::string::npos) << run->standard_output;
}

TEST(Process, MissingProgramFailsToStart) {
  auto run = run_hidden(std::filesystem::path(L"C:\\nonexistent\\没有.exe"), {});
  ASSERT_FALSE(run.ok());
  EXPECT_NE(run.error().find("没有.exe"), std::string::npos) << run.error();
}

TEST(Process, SystemProgramsComeFromTheSystemFolder) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  const std::filesystem::path system(std::wstring(folder, length));
  EXPECT_EQ(system_program("cmd.exe"), system / L"cmd.exe");
  EXPECT_EQ(system_program("WindowsPowerShell\\v1.0\\powershell.exe"),
            system / L"WindowsPowerShell" / L"v1.0" / L"powershell.exe");
  auto run = run_hidden(system_program("cmd.exe"), {"/c", "exit 7"});
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_EQ(run->exit_code, 7);
}

TEST(Process, CommandLineQuoting) {
  struct Case {
    std::vector<std::string> arguments;
    const wchar_t* line;
  } cases[] = {
      {{}, LR"(C:\a\p.exe)"},
      {{"-NoProfile", "-Command"}, LR"(C:\a\p.exe -NoProfile -Command)"},
      {{""}, LR"(C:\a\p.exe "")"},
      {{"a b"}, LR"(C:\a\p.exe "a b")"},
      {{R"(say "hi")"}, LR"(C:\a\p.exe "say \"hi\"")"},
      {{R"(dir\ )"}, LR"(C:\a\p.exe "dir\ ")"},
      {{R"(end\ x\)"}, LR"(C:\a\p.exe "end\ x\\")"},
      {{R"(a\"b c)"}, LR"(C:\a\p.exe "a\\\"b c")"},
      {{R"(no\space)"}, LR"(C:\a\p.exe no\space)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(quoted_command_line(L"C:\\a\\p.exe", c.arguments), c.line);
  }
  EXPECT_EQ(quoted_command_line(L"C:\\Program Files\\p.exe", {}), LR"("C:\Program Files\p.exe")");
}

}  // namespace
}  // namespace platform
