#include "app/worker/data_update.h"

#include "platform/process.h"

namespace app {

// The system's own PowerShell by its full path, so that no other folder can supply it.
std::optional<std::filesystem::path> powershell_program(const ProcessRunner&) {
  return platform::system_program("WindowsPowerShell\\v1.0\\powershell.exe");
}

std::string powershell_missing_error() {
  return "启动更新脚本失败: 数据更新需要 Windows PowerShell（系统目录中未找到 powershell.exe）";
}

}  // namespace app
