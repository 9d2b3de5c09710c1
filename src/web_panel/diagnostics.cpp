#include "web_panel/diagnostics.h"

#include <array>
#include <system_error>

#include "base/file.h"
#include "base/unicode.h"
#include "lcu/lcu.h"
#include "platform/paths.h"
#include "web_panel/handlers.h"
#include "web_panel/reply.h"
#include "web_panel/server.h"

namespace web_panel {

namespace {

constexpr std::string_view kMask = "<本地路径已隐藏>";

const char* flag(bool value) { return value ? "true" : "false"; }

std::string report(const AppStatusDto& status, const std::string& client, const std::string& crash) {
  std::string out = "=== 沃林托维助手 诊断报告（已自动脱敏） ===\n";
  out += "软件版本: v" + status.app_version + "\n";
  out += "数据版本: v" + status.patch + " (分段: " + status.band + ")\n";
  out += "屏幕物理分辨率: " + (status.screen_info.empty() ? std::string("未知") : status.screen_info) + "\n";
  out += recogniser_status_line(status.ocr_ready) + "\n";
  out += "LOL 客户端状态: " + client + "\n";
  out += std::string("悬浮窗设置: 备战席=") + flag(status.show_bench) + " | 指南=" + flag(status.show_build) +
         " | 自动弹窗=" + flag(status.auto_open_panel) + " | 局内发战绩=" + flag(status.enable_chat_hotkey) + "\n";
  out += "最近崩溃记录: " + crash + "\n";
  out += "--- 最近运行日志 (" + std::to_string(status.recent_logs.size()) + " 条) ---\n";
  if (status.recent_logs.empty()) {
    out += "暂无日志";
  } else {
    for (size_t i = 0; i < status.recent_logs.size(); ++i) {
      if (i > 0) out += "\n";
      out += sanitize_diag_line(status.recent_logs[i]);
    }
  }
  out += "\n";
  return out;
}

}  // namespace

std::string sanitize_diag_line(std::string_view line) {
  static constexpr std::array<std::string_view, 6> kPatterns = {"C:\\Users\\", "c:\\users\\", "D:\\",
                                                                "E:\\",        "F:\\",        "C:\\WeGameApps\\"};
  std::string text(line);
  for (const auto pattern : kPatterns) {
    // Every occurrence: the report says it is de-identified.
    for (size_t at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + kMask.size())) {
      const size_t end = text.find_first_of(" \"'|", at);
      text.replace(at, end == std::string::npos ? std::string::npos : end - at, kMask);
    }
  }
  return text;
}

std::vector<std::filesystem::path> crash_log_candidates() {
  std::vector<std::filesystem::path> candidates;
  std::error_code error;
  const auto working = std::filesystem::current_path(error);
  if (!error) candidates.push_back(working / "crash.log");
  if (const auto exe = platform::executable_path(); exe && exe->has_parent_path()) {
    candidates.push_back(exe->parent_path() / "crash.log");
  }
  return candidates;
}

std::string read_last_crash_log(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& path : candidates) {
    const auto text = base::read_file(path);
    if (!text || !base::is_valid_utf8(*text)) continue;
    const std::string_view record = base::trim_white_space(*text);
    if (!record.empty()) return sanitize_diag_line(record);
  }
  return "无崩溃记录";
}

void serve_diagnostics(platform::Socket& conn, const ConnContext& ctx, std::string_view) {
  const auto& crash_files = ctx.outside->crash_log_candidates;
  const std::string body = ctx.cells.status->with_lock([&](const AppStatusDto& status) {
    // "Connected" only with the client's credentials in hand; a lockfile
    // alone is not a connection, and a client that stopped answering leaves
    // its credentials readable from a stale lockfile.
    std::string client;
    if (ctx.lcu && status.lcu_status != kClientMissingStatus && ctx.lcu->get_credentials()) {
      client = "已连接 LCU";
    } else {
      client = status.lcu_status.empty() ? "未连接" : status.lcu_status;
    }
    return report(status, client, read_last_crash_log(crash_files ? *crash_files : crash_log_candidates()));
  });
  write_response(conn, "200 OK", kText, body);
}

}  // namespace web_panel
