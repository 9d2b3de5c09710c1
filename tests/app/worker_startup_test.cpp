// The worker's start-up over stand-ins: its order, its first published values
// and every way it fails.

#include <gtest/gtest.h>

#include "app/worker/in_game.h"
#include "support/files.h"
#include "worker_harness.h"

namespace {

using namespace worker_test;
using app::UiEventKind;

// Uses the Harness defaults, where the OCR engine is refused; that is why the degraded-mode line
// comes before the summary.
TEST(WorkerStartup, StartsEverythingInOrderAndLogsTheSummary) {
  Harness h;
  ASSERT_TRUE(h.start());
  const auto& db = *h.state->db;
  EXPECT_EQ(h.log_lines(), (std::vector<std::string>{
                               "[降级运行] 未找到 Tesseract 中文语言包（战绩/查分/英雄数据/Tab悬浮窗均不受影响）",
                               "软件启动成功 | 1920x1080 | 词库=" + std::to_string(db.augments.size()) + " | 英雄=" +
                                   std::to_string(db.champions.size()) + " | 分段=" + db.band +
                                   " | LCU已连接 (端口 4242)",
                           }));
  EXPECT_TRUE(h.ready_signalled);
  ASSERT_EQ(h.ui->events.size(), 1u);
  EXPECT_EQ(h.ui->events[0].kind, UiEventKind::SetHudScale);
  EXPECT_EQ(h.ui->events[0].scale, 1.0f);
  // Both jobs are still waiting in the queue at this point; only their start is checked here.
  EXPECT_EQ(h.job_names, (std::vector<std::string>{"lockfile-status", "delayed-update-check"}));
  EXPECT_EQ(h.fetches->fetches, std::vector<bool>{false});
  EXPECT_EQ(h.fetches->watchers, std::vector<bool>{false});
  // The outer value is present and the inner one empty: the client was asked for once start-up
  // ran, without a lockfile path.
  EXPECT_EQ(h.lockfile_asked, std::optional<std::optional<std::string>>(std::optional<std::string>()));
  EXPECT_EQ(h.state->phase, app::WorkerPhase::Idle);
  // The panel holds every line from the degraded-mode line on.
  EXPECT_EQ(h.status().recent_logs.size(), 2u);
}

TEST(WorkerStartup, AnIconThatIsNotShownIsOneLogLineBeforeTheSummary) {
  Harness h;
  // Removes the degraded-mode line, leaving exactly the notice and the summary.
  h.ocr_error.reset();
  h.tray->notice = "没有会话总线，不显示托盘图标: no bus";
  ASSERT_TRUE(h.start());
  const auto lines = h.log_lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "[托盘] 没有会话总线，不显示托盘图标: no bus");
  // Searching backwards from position 0 can only match at the very start, so this is a "begins
  // with" check.
  EXPECT_EQ(lines[1].rfind("软件启动成功 | ", 0), 0u) << lines[1];
  EXPECT_EQ(h.state->phase, app::WorkerPhase::Idle);
}

// Both values are compared as a whole, so a field not set in the expected value must still have
// its default.
TEST(WorkerStartup, FirstPanelStatusAndTrayViewHoldTheSettingsAndTheDatabase) {
  Harness h;
  h.ocr_error.reset();
  h.set_config("hud_scale", "1.15");
  h.set_config("show_build_and_enemy_tips", "false");
  h.set_config("auto_open_match_panel", "true");
  h.set_config("enable_ingame_chat_hotkey", "true");
  h.set_config("auto_bench_swap", "true");
  h.set_config("bench_wishlist_ids", "[103, 7]");
  ASSERT_TRUE(h.start());
  const auto& db = *h.state->db;

  web_panel::AppStatusDto expected;
  expected.status_text = "待机中";
  expected.app_version = "1.0.1";
  expected.patch = db.patch;
  expected.band = db.band;
  expected.show_bench = true;
  expected.show_build = false;
  expected.hud_scale = 1.15f;
  expected.auto_open_panel = true;
  expected.enable_chat_hotkey = true;
  expected.auto_bench_swap = true;
  expected.bench_wishlist_ids = {103, 7};
  expected.latest_version = "1.0.1";
  expected.screen_info = "1920x1080";
  expected.ocr_ready = true;
  // The status is the one handed to the panel before any job ran, so the client search is still
  // shown as under way.
  expected.lcu_status = "检测客户端中...";
  EXPECT_EQ(*h.first_status, expected);

  TrayViewState view;
  view.status_text = "待机中（等待选人或对局）";
  view.patch = db.patch;
  view.band = db.band;
  view.show_bench = true;
  view.show_build = false;
  view.auto_open_panel = true;
  EXPECT_EQ(*h.first_view, view);
  EXPECT_EQ(h.fetches->watchers, std::vector<bool>{true});
  EXPECT_EQ(h.log_lines().size(), 1u) << "no degraded-mode line with an OCR engine";
}

TEST(WorkerStartup, TheClientStatusJobReportsWhetherTheClientWasFound) {
  for (const bool found : {true, false}) {
    Harness h;
    if (!found) h.client->lockfile_text.reset();
    ASSERT_TRUE(h.start());
    // The answer comes from the queued "lockfile-status" job, so without this call the panel would
    // still show the search.
    h.run_jobs();
    EXPECT_EQ(h.status().lcu_status, found ? "已检测到客户端" : "未检测到客户端");
  }
}

TEST(WorkerStartup, WithoutAClientThereIsNoWatcherAndTheSummarySaysSo) {
  Harness h;
  h.with_client = false;
  ASSERT_TRUE(h.start());
  EXPECT_TRUE(h.fetches->watchers.empty());
  // The last " | " starts the client field of the summary, so only that field is compared and the
  // counts before it don't matter.
  EXPECT_EQ(h.log_lines().back().substr(h.log_lines().back().rfind(" | ")), " | 未检测到");
  // The status job is queued without a client too, and has to cope with there being none.
  h.run_jobs();
  EXPECT_EQ(h.status().lcu_status, "未检测到客户端");
}

// A size of 0 by 0 is raised to 1 by 1 before it is used, so the panel text, the stored size, the
// card rectangles and the summary all have to agree on 1x1.
TEST(WorkerStartup, AScreenReportedAsNothingCountsAsOnePixel) {
  Harness h;
  h.screen->size = {0, 0};
  ASSERT_TRUE(h.start());
  EXPECT_EQ(h.first_status->screen_info, "1x1");
  EXPECT_EQ(h.state->screen_w, 1);
  EXPECT_EQ(h.state->screen_h, 1);
  ASSERT_EQ(h.state->card_rects.size(), 3u);
  EXPECT_EQ(h.state->card_rects[0], app::card_rect_from_region(h.state->config.card_regions[0], 1, 1));
  EXPECT_NE(h.log_lines().back().find("软件启动成功 | 1x1 | "), std::string::npos);
}

struct Failure {
  const char* name;
  // Runs on a fresh Harness just before start(), after the OCR error has been cleared.
  std::function<void(Harness&)> arrange;
  // A prefix, because some messages go on with details that vary, such as the path of the missing
  // file.
  std::string line_prefix;  // the one log line, without its time stamp
  bool ready;                // the ready signal was sent before the failure
  std::vector<std::string> overlay_calls;
};

TEST(WorkerStartup, EveryFailureLogsItsLineSendsExitAndStops) {
  // The ready column shows where the signal falls: failures up to the panel come before it, those
  // of the overlay and the tray after it. Only the tray row expects "close", since there the
  // overlay is already running and must be taken down; in the overlay row none was created.
  const std::vector<Failure> failures = {
      {"settings", [](Harness& h) { std::ofstream(h.base() / "config.json", std::ios::trunc) << "{"; },
       "[错误] 解析配置文件失败: ", false, {}},
      {"missing settings", [](Harness& h) { fs::remove(h.base() / "config.json"); }, "[错误] 无法读取配置文件 ",
       false, {}},
      {"database", [](Harness& h) { std::ofstream(h.base() / "data" / "stats.json", std::ios::trunc) << "[1"; }, "[错误] ",
       false, {}},
      {"live client", [](Harness& h) { h.live_error = "初始化本地 TLS 连接器失败: no TLS"; },
       "[错误] 初始化本地 TLS 连接器失败: no TLS", false, {}},
      {"panel thread", [](Harness& h) { h.panel_error = "failed to spawn thread"; }, "[错误] failed to spawn thread",
       false, {}},
      {"overlay", [](Harness& h) { h.overlay_error = "悬浮窗线程提前退出"; }, "[错误] 悬浮窗启动失败: 悬浮窗线程提前退出",
       true, {}},
      {"tray", [](Harness& h) { h.tray_error = "托盘线程异常退出"; }, "[错误] 托盘启动失败: 托盘线程异常退出", true,
       {"close"}},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    Harness h;
    // Otherwise the degraded-mode line could appear as well and the check for exactly one line
    // would not hold.
    h.ocr_error.reset();
    failure.arrange(h);
    ::testing::internal::CaptureStderr();
    const bool started = h.start();
    // Capturing ends before the first check, so that an ASSERT leaving the test can't leave the
    // error stream redirected.
    const std::string standard_error = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(started);
    const auto lines = h.log_lines();
    // An ASSERT here ends the whole test, so the rows after a failing one are not tried.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind(failure.line_prefix, 0), 0u) << lines[0];
    // The same line, with its time, on the standard error stream.
    const std::string file = test_support::read_file(h.base() / "helper.log");
    EXPECT_EQ(standard_error, file) << "a start from a terminal must not end silently";
    ASSERT_FALSE(h.ui->events.empty());
    // Only the last event is fixed, as start-up may have posted others, such as the HUD scale,
    // before it failed.
    EXPECT_EQ(h.ui->events.back().kind, UiEventKind::Exit);
    EXPECT_EQ(h.ready_signalled, failure.ready);
    EXPECT_EQ(h.overlay_window->calls, failure.overlay_calls);
    // In the other rows start-up stops before a panel exists, and status() would dereference a
    // null pointer.
    if (failure.ready) {
      EXPECT_EQ(h.status().recent_logs.size(), 1u) << "the panel has the line too";
    }
  }
}

}  // namespace
