// The harness's own promise: a program it started does not outlive the test
// process, even when that process is killed and runs no destructor.

#include <gtest/gtest.h>

#include "app/program_harness.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr const char* kHelperVariable = "VORLINK_HARNESS_HELPER_REPORT";

// Alive and not a zombie waiting for its new parent to reap it.
bool alive(pid_t pid) {
  if (::kill(pid, 0) != 0) return false;
  std::istringstream stat(program::read_text("/proc/" + std::to_string(pid) + "/stat"));
  std::string id, name, state;
  stat >> id >> name >> state;
  return state != "Z" && state != "X";
}

// Run only as the helper process of the test below: starts the program,
// writes "{pid} {folder}" to the report file and waits to be killed.
TEST(ProgramHarnessHelper, StartsTheProgramAndWaitsToBeKilled) {
  const char* report = std::getenv(kHelperVariable);
  if (!report) GTEST_SKIP() << "the helper of ProgramHarness.TheProgramDiesWithTheTestProcess";
  program::ProgramFolder folder;
  program::RunningProgram vorlink(folder, {.session_bus = false});
  ASSERT_TRUE(vorlink.started());
  {
    std::ofstream out(std::string(report) + ".part");
    out << vorlink.pid() << " " << folder.root().string() << "\n";
  }
  std::filesystem::rename(std::string(report) + ".part", report);
  std::this_thread::sleep_for(120s);
  FAIL() << "the helper was not killed";
}

TEST(ProgramHarness, TheProgramDiesWithTheTestProcess) {
  fakes::TempDir dir;
  const std::string report = (dir.path() / "helper-report").string();
  // This test program again, running only the helper (everything made before fork).
  std::string variable = std::string(kHelperVariable) + "=" + report;
  std::vector<char*> envp;
  for (char** entry = environ; *entry; ++entry) envp.push_back(*entry);
  envp.push_back(variable.data());
  envp.push_back(nullptr);
  char exe[] = "/proc/self/exe";
  char filter[] = "--gtest_filter=ProgramHarnessHelper.*";
  char* argv[] = {exe, filter, nullptr};
  const int output = ::open((dir.path() / "helper-output.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  ASSERT_GE(output, 0);
  const pid_t parent = ::getpid();
  const pid_t helper = ::fork();
  if (helper == 0) {
    ::dup2(output, 1);
    ::dup2(output, 2);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() == parent) ::execve(exe, argv, envp.data());
    ::_exit(127);
  }
  ::close(output);
  ASSERT_GT(helper, 0);
  std::string text;
  const bool reported = program::wait_until(
      [&] {
        text = program::read_text(report);
        return !text.empty();
      },
      30s);
  ::kill(helper, SIGKILL);
  ::waitpid(helper, nullptr, 0);
  ASSERT_TRUE(reported) << "the helper did not start the program: "
                        << program::read_text(dir.path() / "helper-output.txt");
  std::istringstream fields(text);
  pid_t vorlink = 0;
  std::string folder;
  fields >> vorlink >> folder;
  ASSERT_GT(vorlink, 0) << text;
  const bool ended = program::wait_until([&] { return !alive(vorlink); }, 30s);
  if (!ended) ::kill(vorlink, SIGKILL);
  EXPECT_TRUE(ended) << "the program outlived the test process that started it";
  // The killed helper left its folder behind.
  std::error_code ignored;
  if (folder.find("vorlink-program-") != std::string::npos) std::filesystem::remove_all(folder, ignored);
}

}  // namespace
