#include "app/worker/data_update.h"

namespace app {

// PowerShell on Linux is "pwsh"; without it the script cannot run.
std::optional<std::filesystem::path> powershell_program(const ProcessRunner& processes) {
  return processes.find_program("pwsh");
}

std::string powershell_missing_error() {
  return "启动更新脚本失败: 数据更新需要 PowerShell（未找到 pwsh），请先安装 PowerShell 后重试";
}

}  // namespace app
