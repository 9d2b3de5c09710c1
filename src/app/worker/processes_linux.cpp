// Programs on Linux: posix_spawn with an argument vector, never a shell.

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/worker/services.h"
#include "base/thread.h"

// The started program gets this process's environment.
extern char** environ;

namespace app {

namespace {

class LinuxProcesses final : public ProcessRunner {
 public:
  base::Result<platform::ProcessOutput> run_hidden(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments) const override {
    return run_hidden_program(program, arguments);
  }

  base::Result<void> start(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments) const override {
    // posix_spawn takes pointers to writable text, so the arguments are copied into strings that
    // live until the call returns. The vector must be complete before any pointer is taken, since
    // growing it later could move the strings and leave argv dangling.
    std::vector<std::string> owned{program.string()};
    owned.insert(owned.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : owned) argv.push_back(argument.data());
    // The null pointer marks the end of argv.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Closes descriptors 3 and up in the child, so it does not inherit files or sockets open here;
    // standard input, output and error stay shared.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = -1;
    const int started = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno.
    if (started != 0) return base::err(std::strerror(started));
    // Nobody waits for the program; this thread collects its exit so it leaves no zombie.
    base::spawn_detached("process-reaper", [pid] {
      int status = 0;
      // A signal can interrupt the wait with EINTR; without the retry the child would stay
      // uncollected.
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    });
    return base::ok();
  }

  std::optional<std::filesystem::path> find_program(const std::string& name) const override {
    const char* search = std::getenv("PATH");
    if (!search || name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    std::string_view rest(search);
    while (true) {
      const size_t colon = rest.find(':');
      // For a PATH of "/usr/bin:tools::/bin" only /usr/bin and /bin are searched, in that order.
      // Without a further colon the count is npos and substr takes all that is left.
      const std::string_view folder = rest.substr(0, colon);
      // Only absolute folders: an empty or relative entry would mean the working directory.
      if (!folder.empty() && folder.front() == '/') {
        const std::filesystem::path candidate = std::filesystem::path(folder) / name;
        struct stat info {};
        // Directories often carry the execute bit too, so access alone would accept a folder of
        // that name. stat follows links, so a link to a program counts.
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0) {
          return candidate;
        }
      }
      // Tested after the folder was tried, so the last entry is searched as well.
      if (colon == std::string_view::npos) break;
      rest.remove_prefix(colon + 1);
    }
    return std::nullopt;
  }

  base::Result<void> open_web_page(const std::string& url) const override { return open_with_default(url); }

  base::Result<void> open_text_file(const std::filesystem::path& file) const override {
    return open_with_default(file.string());
  }

 private:
  // xdg-open picks the desktop's handler; the target is one argument.
  base::Result<void> open_with_default(const std::string& target) const {
    const auto opener = find_program("xdg-open");
    if (!opener) return base::err(std::strerror(ENOENT));
    return start(*opener, {target});
  }
};

}  // namespace

std::shared_ptr<ProcessRunner> system_processes() { return std::make_shared<LinuxProcesses>(); }

}  // namespace app
