#include <windows.h>

#include <chrono>
#include <string_view>

#include "base/unicode.h"
#include "lcu/discovery.h"
#include "lcu/locator.h"
#include "platform/process.h"
#include "platform/process_win32.h"
#include "platform/registry.h"
#include "platform/wide_text_win32.h"

namespace lcu {

namespace {

// RegGetValueW's buffer for an install path: 512 UTF-16 units.
constexpr std::size_t kInstallPathUnits = 512;
// PowerShell answers the process query in a few seconds, even on a slow start.
constexpr std::chrono::seconds kClientQueryLimit{30};

std::filesystem::path powershell_path() {
  std::string_view relative = kPowerShellUnderSystemRoot;
  constexpr std::string_view system_folder = "System32\\";
  if (relative.substr(0, system_folder.size()) == system_folder) relative.remove_prefix(system_folder.size());
  return platform::system_program(relative);
}

class WindowsLocator final : public ClientLocator {
 public:
  std::vector<std::string> install_folders() const override {
    std::vector<std::string> folders;
    for (const auto& key : kInstallPathKeys) {
      const auto root = key.current_user ? platform::RegistryRoot::CurrentUser : platform::RegistryRoot::LocalMachine;
      if (auto value = platform::read_registry_string(root, key.sub_key, kInstallPathValue, kInstallPathUnits)) {
        folders.push_back(std::move(*value));
      }
    }
    return folders;
  }

  std::vector<std::string> fixed_lockfile_paths() const override { return windows_fixed_lockfile_paths(); }

  // PowerShell is asked only while the client's window exists.
  std::optional<std::string> client_command_line() const override {
    if (!FindWindowW(platform::widen(kClientWindowClass).c_str(), nullptr)) return std::nullopt;
    std::vector<std::string> arguments(kPowerShellQueryArgs.begin(), kPowerShellQueryArgs.end());
    // A query that hangs is ended: the worker asks again on its next round.
    auto run = platform::run_hidden_within(powershell_path(), arguments, kClientQueryLimit);
    if (!run || run->timed_out || run->output.exit_code != 0) return std::nullopt;
    return base::utf8_encode(base::utf8_decode(run->output.standard_output));  // invalid bytes become U+FFFD
  }
};

}  // namespace

std::shared_ptr<const ClientLocator> platform_locator() { return std::make_shared<WindowsLocator>(); }

}  // namespace lcu
