#include "platform/process.h"
#include "platform/process_win32.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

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

// A helper that never ends: prints its process id, optionally starts a copy
// of itself that inherits its output (and so holds the pipes open), then waits
// for good.
TEST(ProcessChild, DISABLED_Hang) {
  std::printf("pid=%lu\n", GetCurrentProcessId());
  const char* spawn = std::getenv("VORLINK_CHILD_SPAWN");
  if (spawn && std::string(spawn) == "1") {
    SetEnvironmentVariableW(L"VORLINK_CHILD_SPAWN", L"0");
    std::wstring line = L"child --gtest_also_run_disabled_tests --gtest_filter=ProcessChild.DISABLED_Hang";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    wchar_t exe[MAX_PATH];
    GetModuleFileNameW(nullptr, exe, MAX_PATH);
    if (CreateProcessW(exe, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                       &started)) {
      CloseHandle(started.hThread);
      CloseHandle(started.hProcess);
    }
  }
  std::fflush(nullptr);
  Sleep(INFINITE);
}

// The process ids a run of hanging helpers printed.
std::vector<DWORD> printed_ids(const std::string& output) {
  std::vector<DWORD> ids;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("pid=", 0) == 0) ids.push_back(static_cast<DWORD>(std::stoul(line.substr(4))));
  }
  return ids;
}

bool process_ended(DWORD id) {
  HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, id);
  if (!process) return true;  // gone already
  const bool ended = WaitForSingleObject(process, 5000) == WAIT_OBJECT_0;
  CloseHandle(process);
  return ended;
}

// A hung helper, and one whose own child keeps the output open, are ended
// with all they started once the limit has passed; what they printed stays.
TEST(Process, AHelperStillRunningAtTheLimitIsEndedWithWhatItStarted) {
  using namespace std::chrono;
  for (const wchar_t* spawn : {L"0", L"1"}) {
    SCOPED_TRACE(spawn[0] == L'1' ? "with a child of its own" : "alone");
    SetEnvironmentVariableW(L"VORLINK_CHILD_SPAWN", spawn);
    const auto began = steady_clock::now();
    auto run = run_hidden_within(this_executable(),
                                 {"--gtest_also_run_disabled_tests", "--gtest_filter=ProcessChild.DISABLED_Hang"},
                                 milliseconds(2000));
    const auto took = steady_clock::now() - began;
    SetEnvironmentVariableW(L"VORLINK_CHILD_SPAWN", nullptr);
    ASSERT_TRUE(run.ok()) << run.error();
    EXPECT_TRUE(run->timed_out);
    EXPECT_NE(run->output.exit_code, 0);
    EXPECT_GE(took, milliseconds(1900));
    EXPECT_LT(took, seconds(20)) << "the wait outlasted its limit";
    const std::vector<DWORD> ids = printed_ids(run->output.standard_output);
    ASSERT_EQ(ids.size(), spawn[0] == L'1' ? 2u : 1u) << run->output.standard_output;
    for (DWORD id : ids) EXPECT_TRUE(process_ended(id)) << "process " << id << " still runs";
  }
}

TEST(Process, AHelperEndingWithinTheLimitIsNotEnded) {
  auto run = run_hidden_within(system_program("cmd.exe"), {"/c", "exit 5"}, std::chrono::seconds(60));
  ASSERT_TRUE(run.ok()) << run.error();
  EXPECT_FALSE(run->timed_out);
  EXPECT_EQ(run->output.exit_code, 5);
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
