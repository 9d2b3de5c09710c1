// The diagnostics report: the path masking, the crash record and the exact
// report text over a real socket.

#include "web_panel/diagnostics.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>

#include "web_panel/handle.h"
#include "web_panel/raw_http.h"

namespace web_panel {
namespace {

using testing::get;

// A fresh folder under the temporary folder, removed with the object.
class Folder {
 public:
  Folder() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("vorlink_diag_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
             std::to_string(counter++) + "_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~Folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::filesystem::path write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
    return path_ / name;
  }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

TEST(DiagnosticsMasking, EveryOccurrenceOfEachPatternUpToTheNextStop) {
  const std::string m = "<本地路径已隐藏>";
  const struct {
    std::string line;
    std::string masked;
  } cases[] = {
      {R"(读取 C:\Users\someone\AppData\Local\Temp\x.json 失败)", "读取 " + m + " 失败"},
      {R"(D:\Riot Games\League of Legends)", m + " Games\\League of Legends"},
      {R"(a D:\one b D:\two c)", "a " + m + " b " + m + " c"},
      {R"(C:\Users\a\x D:\b)", m + " " + m},
      {R"(C:\Windows\x C:\USERS\a\y)", R"(C:\Windows\x C:\USERS\a\y)"},
      {R"(open "E:\game\x.log" | F:\y'z')", "open \"" + m + "\" | " + m + "'z'"},
      {R"(c:\users\me\x|C:\WeGameApps\英雄联盟\x)", m + "|" + m},
      {R"(path=D:\end)", "path=" + m},
      {"no path here", "no path here"},
      {"", ""},
      {R"(D:\)", m},
  };
  for (const auto& c : cases) EXPECT_EQ(sanitize_diag_line(c.line), c.masked) << c.line;
}

TEST(DiagnosticsCrashRecord, FirstNonEmptyCandidateTrimmedAndMasked) {
  Folder working, beside;
  EXPECT_EQ(read_last_crash_log({working / "crash.log", beside / "crash.log"}), "无崩溃记录");
  EXPECT_EQ(read_last_crash_log({}), "无崩溃记录");
  // An empty or blank record, or one that is not UTF-8, does not hide the next.
  working.write("crash.log", " \r\n\t ");
  beside.write("crash.log", "\n[1700000000] CRASH at src\\x.rs:1:2 | D:\\dump\\a.txt gone\r\n");
  EXPECT_EQ(read_last_crash_log({working / "crash.log", beside / "crash.log"}),
            "[1700000000] CRASH at src\\x.rs:1:2 | <本地路径已隐藏> gone");
  working.write("crash.log", "bad \xFF byte");
  EXPECT_EQ(read_last_crash_log({working / "crash.log", beside / "crash.log"}),
            "[1700000000] CRASH at src\\x.rs:1:2 | <本地路径已隐藏> gone");
  working.write("crash.log", "[5] CRASH at a.rs:3:4 | first");
  EXPECT_EQ(read_last_crash_log({working / "crash.log", beside / "crash.log"}), "[5] CRASH at a.rs:3:4 | first");
}

TEST(DiagnosticsCrashRecord, CandidatesAreTheWorkingDirectoryThenBesideTheExecutable) {
  const auto candidates = crash_log_candidates();
  ASSERT_EQ(candidates.size(), 2u);
  EXPECT_EQ(candidates[0], std::filesystem::current_path() / "crash.log");
  EXPECT_EQ(candidates[1].filename(), "crash.log");
}

class DiagnosticsRoute : public ::testing::Test {
 protected:
  uint16_t start(AppStatusDto status, std::vector<std::filesystem::path> crash_files) {
    auto [sender, receiver] = tray::command_channel();
    receiver_ = std::make_unique<tray::CommandReceiver>(std::move(receiver));
    ServerOptions options;
    options.port = 0;
    options.icon_map_candidates = std::vector<std::filesystem::path>{};
    options.outside.crash_log_candidates = std::move(crash_files);
    handle_ = WebPanelHandle::start(PanelServices{nullptr, nullptr, nullptr, sender}, std::move(status), options).value();
    return *handle_->port();
  }
  std::unique_ptr<tray::CommandReceiver> receiver_;
  std::shared_ptr<WebPanelHandle> handle_;
};

TEST_F(DiagnosticsRoute, ExactReportForAFixedState) {
  Folder folder;
  folder.write("crash.log", "[1715846400] CRASH at src/main.rs:10:5 | C:\\Users\\me\\a.dll missing\n");
  AppStatusDto status;
  status.app_version = "1.0.1";
  status.patch = "14.23";
  status.band = "mid";
  status.screen_info = "2560x1440";
  status.ocr_ready = true;
  status.show_bench = true;
  status.auto_open_panel = true;
  status.lcu_status = "LCU已连接 (端口 4242)";
  const uint16_t port = start(status, {folder / "crash.log"});
  handle_->push_log("[1] 启动 D:\\Games\\x.exe 与 D:\\Games\\y.exe");
  handle_->push_log("[2] 助手已就绪");

  const testing::RawReply reply = get(port, "/api/diagnostics?t=1715846400000");
  EXPECT_EQ(reply.status_line, "HTTP/1.1 200 OK");
  EXPECT_EQ(reply.header("Content-Type"), "text/plain; charset=utf-8");
  EXPECT_EQ(reply.body,
            std::string("=== 沃林托维助手 诊断报告（已自动脱敏） ===\n"
            "软件版本: v1.0.1\n"
            "数据版本: v14.23 (分段: mid)\n"
            "屏幕物理分辨率: 2560x1440\n") +
                recogniser_status_line(true) +
                "\n"
            "LOL 客户端状态: LCU已连接 (端口 4242)\n"
            "悬浮窗设置: 备战席=true | 指南=false | 自动弹窗=true | 局内发战绩=false\n"
            "最近崩溃记录: [1715846400] CRASH at src/main.rs:10:5 | <本地路径已隐藏> missing\n"
            "--- 最近运行日志 (2 条) ---\n"
            "[1] 启动 <本地路径已隐藏> 与 <本地路径已隐藏>\n"
            "[2] 助手已就绪\n");
  EXPECT_EQ(get(port, "/api/diagnostics").body, reply.body);
}

TEST_F(DiagnosticsRoute, FallbackTextsForAnEmptyState) {
  Folder folder;
  const uint16_t port = start(AppStatusDto{}, {folder / "crash.log"});
  EXPECT_EQ(get(port, "/api/diagnostics").body,
            std::string("=== 沃林托维助手 诊断报告（已自动脱敏） ===\n"
            "软件版本: v\n"
            "数据版本: v (分段: )\n"
            "屏幕物理分辨率: 未知\n") +
                recogniser_status_line(false) +
                "\n"
            "LOL 客户端状态: 未连接\n"
            "悬浮窗设置: 备战席=false | 指南=false | 自动弹窗=false | 局内发战绩=false\n"
            "最近崩溃记录: 无崩溃记录\n"
            "--- 最近运行日志 (0 条) ---\n"
            "暂无日志\n");
  // Another page cannot read it: the Host check holds for every route.
  EXPECT_EQ(testing::send_request(port, "GET /api/diagnostics HTTP/1.1\r\nHost: evil.example\r\n\r\n").status_line,
            "HTTP/1.1 403 Forbidden");
  EXPECT_EQ(get(port, "/api/diagnosticsx").body, "Not Found");
}

}  // namespace
}  // namespace web_panel
