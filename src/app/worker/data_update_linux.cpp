#include "app/worker/data_update.h"

namespace app {

// PowerShell on Linux is "pwsh"; without it the script cannot run.
std::optional<std::filesystem::path> powershell_program(const ProcessRunner& processes) {
  return processes.find_program("pwsh");
}

}  // namespace app
