#pragma once
// Where the platform looks for the running game client: its install folders,
// its usual lockfile places and its process's command line.
//
// Windows: the registry's install paths, the fixed WeGame/Riot paths, and
// PowerShell's process query while a window of class "RCLIENT" exists.
// Linux: no install records or fixed places (the lockfile comes from the
// configured path); the command line is read from /proc.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace lcu {

class ClientLocator {
 public:
  virtual ~ClientLocator() = default;
  // Install folder texts as recorded by the system, in search order (untrimmed).
  virtual std::vector<std::string> install_folders() const = 0;
  // Well-known lockfile paths of this platform, in search order.
  virtual std::vector<std::string> fixed_lockfile_paths() const = 0;
  // The command line of the running client process; absent when none runs or
  // it cannot be read.
  virtual std::optional<std::string> client_command_line() const = 0;
};

std::shared_ptr<const ClientLocator> platform_locator();

// The command line (arguments joined by spaces) of the lowest-numbered process
// under `proc_root` (a /proc-like folder) whose program name, after its last
// "/" or "\", is `program` (ASCII case ignored, as Windows does).
std::optional<std::string> find_process_command_line(const std::filesystem::path& proc_root,
                                                     const std::string& program);

}  // namespace lcu
