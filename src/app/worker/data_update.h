#pragma once
// The data update launcher: runs the outside script update_data.ps1 in the
// base directory for a statistics band, on a thread of its own, and reports
// the outcome on the data-update result channel.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/worker/state.h"

namespace app {

inline constexpr const char* kUpdateScriptName = "update_data.ps1";

// The script's arguments after the program, in order.
std::vector<std::string> data_update_arguments(const std::filesystem::path& base_dir, const std::string& band);

// The PowerShell that runs the script: Windows' own by its full path in the
// system folder; elsewhere "pwsh" found along the search path, if installed.
std::optional<std::filesystem::path> powershell_program(const ProcessRunner& processes);
// The failure when that PowerShell is not there, naming what to install.
std::string powershell_missing_error();

// Runs the script once and gives its one result (data_update_thread's body).
DataUpdateResult run_data_update(const ProcessRunner& processes, const std::filesystem::path& base_dir,
                                 const std::string& band);

// Starts one run on a detached thread and returns at once.
void spawn_data_update(const JobSpawner& spawn, std::shared_ptr<ProcessRunner> processes,
                       std::filesystem::path base_dir, std::string band, base::Sender<DataUpdateResult> results);

}  // namespace app
