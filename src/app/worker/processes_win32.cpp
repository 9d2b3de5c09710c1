// Programs on Windows: CreateProcessW with a quoted command line, the shell's
// "open" verb for web addresses, never a command interpreter.

#include <windows.h>
#include <shellapi.h>

#include <chrono>
#include <string>

#include "app/worker/services.h"
#include "base/utf8_path.h"
#include "platform/process_win32.h"
#include "platform/wide_text_win32.h"

namespace app {

namespace {

// The data update script downloads one band's statistics; one still running
// after this long is taken as hung and ended, and the update reports it.
constexpr std::chrono::minutes kHiddenProgramLimit{10};

class WindowsProcesses final : public ProcessRunner {
 public:
  base::Result<platform::ProcessOutput> run_hidden(const std::filesystem::path& program,
                                                   const std::vector<std::string>& arguments) const override {
    auto run = platform::run_hidden_within(program, arguments, kHiddenProgramLimit);
    if (!run.ok()) {
      // The caller names what failed to start: only the reason is given.
      const std::string prefix = "启动 " + platform::narrow(program.filename().wstring()) + " 失败: ";
      const std::string& error = run.error();
      return base::err(error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error);
    }
    if (!run->timed_out) return std::move(run->output);
    platform::ProcessOutput ended = std::move(run->output);
    if (ended.exit_code == 0) ended.exit_code = 1;
    ended.standard_error = platform::narrow(program.filename().wstring()) + " 运行超过 " +
                           std::to_string(kHiddenProgramLimit.count()) + " 分钟仍未结束，已被停止";
    return ended;
  }

  base::Result<void> start(const std::filesystem::path& program,
                           const std::vector<std::string>& arguments) const override {
    std::wstring command_line = platform::quoted_command_line(program, arguments);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started)) {
      return base::err(platform::system_error_text(GetLastError()));
    }
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return base::ok();
  }

  std::optional<std::filesystem::path> find_program(const std::string&) const override { return std::nullopt; }

  base::Result<void> open_web_page(const std::string& url) const override {
    const std::wstring target = platform::widen(url);
    const auto code = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    if (code <= 32) return base::err(platform::system_error_text(static_cast<unsigned long>(code)));
    return base::ok();
  }

  base::Result<void> open_text_file(const std::filesystem::path& file) const override {
    return start(platform::system_program("notepad.exe"), {base::path_to_utf8(file)});
  }
};

}  // namespace

std::shared_ptr<ProcessRunner> system_processes() { return std::make_shared<WindowsProcesses>(); }

}  // namespace app
