#pragma once
// Starts a helper program without any window of its own (no console window
// either), waits for it and hands back its exit code and what it printed.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace platform {

struct ProcessOutput {
  int exit_code = 0;
  std::string standard_output;  // bytes as printed
  std::string standard_error;
};

// Runs `program` (a full path: no search along PATH) with the arguments, each
// passed as one argument in the system's command-line quoting. The program's
// standard input is empty. Fails only when the program cannot be started.
base::Result<ProcessOutput> run_hidden(const std::filesystem::path& program, const std::vector<std::string>& arguments);

// Full path of a program that ships with the system, given relative to the
// system folder (Windows: "WindowsPowerShell\\v1.0\\powershell.exe" or
// "cmd.exe" under System32), so that no other folder can supply it.
std::filesystem::path system_program(std::string_view relative);

// The command line Windows programs split back into `arguments`: the program
// and each argument quoted where needed, with backslashes before quotes doubled.
std::wstring quoted_command_line(const std::filesystem::path& program, const std::vector<std::string>& arguments);

}  // namespace platform
