#include "app/worker/data_update.h"

#include "base/unicode.h"
#include "base/utf8_path.h"

namespace app {

namespace {

// Invalid UTF-8 becomes U+FFFD, one per bad byte.
std::string lossy_utf8(std::string_view bytes) {
  if (base::is_valid_utf8(bytes)) return std::string(bytes);
  std::string text;
  for (size_t pos = 0; pos < bytes.size();) base::utf8_append(text, base::next_scalar(bytes, pos));
  return text;
}

}  // namespace

std::vector<std::string> data_update_arguments(const std::filesystem::path& base_dir, const std::string& band) {
  const std::string script = lossy_utf8(base::path_to_utf8(base_dir / kUpdateScriptName));
  return {"-NoProfile", "-ExecutionPolicy", "Bypass", "-File", script, "-Band", band};
}

DataUpdateResult run_data_update(const ProcessRunner& processes, const std::filesystem::path& base_dir,
                                 const std::string& band) {
  const auto program = powershell_program(processes);
  if (!program) return base::err(powershell_missing_error());
  auto run = processes.run_hidden(*program, data_update_arguments(base_dir, band));
  if (!run.ok()) return base::err("启动更新脚本失败: " + run.error());
  if (run->exit_code == 0) return band;
  return base::err("数据同步失败: " + std::string(base::trim_white_space(lossy_utf8(run->standard_error))));
}

void spawn_data_update(const JobSpawner& spawn, std::shared_ptr<ProcessRunner> processes,
                       std::filesystem::path base_dir, std::string band, base::Sender<DataUpdateResult> results) {
  auto body = [processes, base_dir, band, results]() {
    // Nobody may be listening any more; the result is then dropped.
    (void)results.send(run_data_update(*processes, base_dir, band));
  };
  if (!spawn("data-update", body)) {
    // Without this result the update would be shown as running for good.
    (void)results.send(base::err("启动更新脚本失败: failed to spawn thread"));
  }
}

}  // namespace app
