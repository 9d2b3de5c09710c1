// The worker's cycle over stand-ins: command drain order, quit, background
// results, the waits and the Idle transitions.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "matcher/text_match.h"
#include "worker_harness.h"

namespace {

using namespace worker_test;
using app::UiEventKind;
using app::WorkerPhase;
using std::chrono::milliseconds;

TEST(WorkerCycle, TheCommandThatEndedTheWaitComesFirstThenTheQueuedOnesInArrivalOrder) {
  Harness h;
  h.start_clean();
  // Commands in arrivals come in during a wait, while those in queued are already there when the
  // drain starts. This first cycle finds an empty queue, and its wait ends with the theme command,
  // which is kept for the next cycle.
  h.commands->arrivals.push_back(TrayCommand{TrayCommand::SetTheme{true}});
  EXPECT_EQ(h.cycle(), app::CycleEnd::Continue);  // its wait ends with the command
  h.commands->queued.push_back(TrayCommand{TrayCommand::PanelReady{}});
  h.commands->queued.push_back(TrayCommand{TrayCommand::SetTheme{false}});
  EXPECT_EQ(h.cycle(), app::CycleEnd::Continue);
  // The two theme commands carry opposite flags, so the order can be read from the events: true
  // first, then the window, then false.
  ASSERT_EQ(h.ui->events.size(), 3u);
  EXPECT_EQ(h.ui->events[0].kind, UiEventKind::SetDarkTitleBar);
  EXPECT_TRUE(h.ui->events[0].flag);
  EXPECT_EQ(h.ui->events[1].kind, UiEventKind::ShowMainWindowOnce);
  EXPECT_EQ(h.ui->events[2].kind, UiEventKind::SetDarkTitleBar);
  EXPECT_FALSE(h.ui->events[2].flag);
}

TEST(WorkerCycle, QuitEndsTheCycleAfterTheWholeDrainWithoutTouchingResults) {
  Harness h;
  h.start_clean();
  h.commands->queued.push_back(TrayCommand{TrayCommand::Quit{}});
  h.commands->queued.push_back(TrayCommand{TrayCommand::ToggleBench{}});
  // A result is already waiting when the cycle starts. Had it been handled, there would be a
  // reload line in the log and a balloon from the tray.
  h.state->data_update_results.sender.send(std::string("normal"));
  EXPECT_EQ(h.cycle(), app::CycleEnd::Quit);
  // Quit does not cut the drain short: the toggle queued behind it still turns the bench off.
  EXPECT_FALSE(h.state->config.show_champ_select_bench);
  auto saved = config::Config::load(h.base() / "config.json");
  ASSERT_TRUE(saved.ok());
  EXPECT_FALSE(saved->show_champ_select_bench) << "the toggle after Quit is still saved";
  // The exit line stands alone, so no data reload was logged.
  EXPECT_EQ(h.new_log_lines(), std::vector<std::string>{"助手正常退出"});
  EXPECT_EQ(h.overlay_window->calls.back(), "close");
  EXPECT_TRUE(h.tray->closed);
  EXPECT_EQ(h.ui_kinds().back(), UiEventKind::Exit);
  EXPECT_TRUE(h.tray->balloons.empty()) << "results are not handled after Quit";
  EXPECT_TRUE(h.commands->waits.empty());
}

TEST(WorkerCycle, WaitsFollowThePhaseAndTheCalibration) {
  Harness h;
  // The settings are read at the start, so they must be set before it. The value is given as JSON
  // text, which is why a string setting needs quotes inside its string.
  h.set_config("poll_idle_ms", "1234");
  h.set_config("poll_watch_ms", "350");
  h.set_config("poll_shown_ms", "210");
  h.start_clean();
  h.cycle();
  auto& s = *h.state;
  EXPECT_EQ(app::cycle_wait(s), milliseconds(1234));
  s.phase = WorkerPhase::ChampSelect;
  // The champion select pace is not one of the three settings above. It drops from 900 to 200 ms
  // only when the swap is on and the wish list holds at least one id.
  EXPECT_EQ(app::cycle_wait(s), milliseconds(900));
  s.config.auto_bench_swap = true;
  EXPECT_EQ(app::cycle_wait(s), milliseconds(900)) << "an empty wish list keeps the slow pace";
  s.config.bench_wishlist_ids = {7};
  EXPECT_EQ(app::cycle_wait(s), milliseconds(200));
  s.phase = WorkerPhase::InGame;
  EXPECT_EQ(app::cycle_wait(s), milliseconds(350));
  s.phase = WorkerPhase::AugmentPopup;
  EXPECT_EQ(app::cycle_wait(s), milliseconds(210));
  s.calibrating = true;
  // Calibration overrides the phase, which would have given 210 here.
  EXPECT_EQ(app::cycle_wait(s), milliseconds(200));
  // The calls above only work out a duration. The single recorded wait is that of the one cycle
  // run.
  EXPECT_EQ(h.commands->waits, std::vector<milliseconds>{milliseconds(1234)});
}

TEST(WorkerCycle, AnEndlessSettingSaturatesBeforeItReachesTheClock) {
  EXPECT_EQ(app::wait_from_setting(0), milliseconds(0));
  EXPECT_EQ(app::wait_from_setting(1500), milliseconds(1500));
  // A setting is unsigned while milliseconds are counted in a signed type, so values like these
  // are capped first; converted as it is, UINT64_MAX would turn negative.
  EXPECT_EQ(app::wait_from_setting(UINT64_MAX), app::kLongestWait);
  EXPECT_EQ(app::wait_from_setting(static_cast<uint64_t>(INT64_MAX)), app::kLongestWait);
  // The longest wait still fits when added to the steady clock's time.
  const auto now = std::chrono::steady_clock::now();
  // A longer wait could overflow the clock's signed count and give an end time before now.
  EXPECT_GT(now + app::kLongestWait, now);
}

TEST(WorkerCycle, TestModeReachesTheGameInTheFirstCycleWithoutWaiting) {
  Harness h;
  h.set_config("test_mode_champion", "\"测试英雄\"");
  h.start_clean();
  // A pick left from before, to show that entering the game clears the list.
  h.state->picked_augments = {"a"};
  h.cycle();
  EXPECT_EQ(h.state->phase, WorkerPhase::InGame);
  // The cycle that enters the game ends without a wait, so the next one can start work at once.
  EXPECT_TRUE(h.commands->waits.empty());
  EXPECT_EQ(h.state->current_champion, "测试英雄");
  EXPECT_TRUE(h.state->picked_augments.empty());
  EXPECT_EQ(h.tray->view.status_text, "测试模式 - 测试英雄");
  EXPECT_EQ(h.status().status_text, "测试模式 - 测试英雄");
  EXPECT_EQ(h.status().current_champion, "测试英雄");
  EXPECT_TRUE(h.new_log_lines().empty());
  EXPECT_TRUE(h.fetches->fetches.empty());
  EXPECT_TRUE(h.ui->events.empty());
}

TEST(WorkerCycle, WithBothChampionSelectFeaturesOffChampionSelectIsNeverEntered) {
  Harness h;
  h.set_config("show_champ_select_bench", "false");
  h.start_clean();
  // A session is on offer, so staying Idle comes from the settings and not from a lack of champion
  // select.
  h.client->session = lcu::ChampSelectResult{{1, 2}, 7};
  h.cycle();
  EXPECT_EQ(h.state->phase, WorkerPhase::Idle);
  EXPECT_EQ(h.client->champ_select_polls, 0);
  // The swap alone is enough to enter champion select; the bench display stays off.
  h.state->config.auto_bench_swap = true;
  h.cycle();
  EXPECT_EQ(h.state->phase, WorkerPhase::ChampSelect);
}

TEST(WorkerCycle, TheRecogniserIsHeldFromTheGamesStartUntilTheWorkerIsIdleAgain) {
  Harness h;
  // Clears the error the harness would otherwise give, so that a recogniser can be made. It has to
  // be done before the start.
  h.ocr_error.reset();
  h.start_clean();
  ASSERT_NE(h.state->ocr, nullptr);
  // Being available is not the same as being loaded: the start leaves the engine unloaded until a
  // game needs it.
  EXPECT_FALSE(h.state->ocr->loaded());

  h.live->game = live_client::ActiveGame{"黑暗之女", "CHERRY", {"盲僧"}};
  h.cycle();
  ASSERT_EQ(h.state->phase, WorkerPhase::InGame);
  EXPECT_TRUE(h.state->ocr->loaded());

  h.live->game.reset();
  // Leaving a game may take several cycles. The limit of 100 turns a worker that does not get back
  // to Idle into a failed check instead of an endless loop.
  for (int i = 0; i < 100 && h.state->phase != WorkerPhase::Idle; ++i) h.cycle();
  ASSERT_EQ(h.state->phase, WorkerPhase::Idle);
  EXPECT_FALSE(h.state->ocr->loaded());
}

TEST(WorkerCycle, ARecogniserThatCannotBeLoadedAtAGamesStartIsSaidOnceAndRecognitionStaysOffForThatGame) {
  Harness h;
  h.ocr_error.reset();
  h.start_clean();
  ASSERT_NE(h.state->ocr, nullptr);
  ASSERT_TRUE(h.status().ocr_ready);
  // Set only after the start has reported the recogniser as ready, so it is the load at the game's
  // start that fails.
  h.ocr_error = "初始化 Tesseract OCR 失败: 无法加载 chi_sim.traineddata";
  // With the game in front, cards would be looked for if there were a recogniser, so the zero
  // captures below say something.
  h.game_window->foreground = true;
  h.live->game = live_client::ActiveGame{"黑暗之女", "CHERRY", {"盲僧"}};
  const int made_before = h.ocr->made;
  // Ten cycles in the same game give a repeated attempt or a repeated message plenty of chances to
  // show.
  for (int i = 0; i < 10; ++i) h.cycle();
  ASSERT_EQ(h.state->phase, WorkerPhase::InGame);
  const auto lines = h.new_log_lines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(),
                       "[降级运行] 本局无法加载 OCR，沃林识别已关闭: 初始化 Tesseract OCR 失败: 无法加载 chi_sim.traineddata"),
            1)
      << ::testing::PrintToString(lines);
  EXPECT_EQ(lines.size(), 2u) << "the game's start and the one failure: " << ::testing::PrintToString(lines);
  EXPECT_FALSE(h.status().ocr_ready);
  EXPECT_EQ(h.ocr->made, made_before) << "no load tried again on every cycle";
  EXPECT_EQ(h.screen->captures, 0) << "no card is looked for without a recogniser";

  // The next game tries afresh.
  h.live->game.reset();
  for (int i = 0; i < 100 && h.state->phase != WorkerPhase::Idle; ++i) h.cycle();
  ASSERT_EQ(h.state->phase, WorkerPhase::Idle);
  h.ocr_error.reset();
  h.live->game = live_client::ActiveGame{"黑暗之女", "CHERRY", {"盲僧"}};
  h.cycle();
  ASSERT_EQ(h.state->phase, WorkerPhase::InGame);
  EXPECT_TRUE(h.state->ocr->loaded());
  EXPECT_TRUE(h.status().ocr_ready);
  // The first cycle enters the game and loads the engine; the capture is expected by the end of
  // this second one.
  h.cycle();
  EXPECT_GT(h.screen->captures, 0);
}

TEST(WorkerCycle, TheRecogniserReadsTitlesInTheAlphabetOfTheDatabaseInUse) {
  Harness h;
  h.ocr_error.reset();
  h.start_clean();
  // Worked out from the loaded database, so the check holds whatever titles the sample data
  // contains.
  const std::string shipped = matcher::title_characters(*h.state->db);
  h.live->game = live_client::ActiveGame{"黑暗之女", "CHERRY", {"盲僧"}};
  h.cycle();
  ASSERT_TRUE(h.state->ocr->loaded());
  ASSERT_FALSE(h.ocr->title_characters.empty());
  EXPECT_EQ(h.ocr->title_characters.back(), shipped);

  // A data update with other titles reaches the engine at once.
  std::ofstream(h.base() / "data" / "augments.json", std::ios::trunc)
      << R"({"augments": {"1": {"name": "新符文", "tier": "gold", "aliases": ["符文X"], "desc": ""}}})";
  // No script is run: the files were replaced by hand, and this result makes the worker reload
  // them.
  h.state->data_update_results.sender.send(std::string("normal"));
  h.cycle();
  // The title 新符文 and the alias 符文X hold four different characters, listed once each in code point
  // order: X, 文, 新, 符.
  EXPECT_EQ(h.ocr->title_characters.back(), "X文新符");

  // And so does the engine loaded for the next game.
  h.live->game.reset();
  for (int i = 0; i < 100 && h.state->phase != WorkerPhase::Idle; ++i) h.cycle();
  ASSERT_FALSE(h.state->ocr->loaded());
  const int made = h.ocr->made;
  // Emptied so that the list shows only what the next engine is given. One entry also means that
  // the alphabet is set once for each load.
  h.ocr->title_characters.clear();
  h.live->game = live_client::ActiveGame{"黑暗之女", "CHERRY", {"盲僧"}};
  h.cycle();
  EXPECT_EQ(h.ocr->made, made + 1);
  EXPECT_EQ(h.ocr->title_characters, std::vector<std::string>{"X文新符"});
}

TEST(WorkerCycle, ARefreshRequestStartsAFetchThatClearsTheHistory) {
  Harness h;
  h.start_clean();
  // The flag is shared with the panel, so it is changed under its lock.
  h.panel->cells().refresh_requested->with_lock([](bool& requested) { requested = true; });
  h.cycle();
  // The second cycle shows that the request is used up by the first: there is still one fetch
  // only.
  h.cycle();
  EXPECT_EQ(h.fetches->fetches, std::vector<bool>{true});
}

}  // namespace

namespace {

TEST(WorkerResults, EachDataUpdateResultClearsUpdatingAndIsTold) {
  Harness h;
  h.start_clean();
  const auto old_db = h.state->db;
  // No command started an update here, so the tray flag and the panel flag are both raised by hand
  // for the results to clear.
  h.tray->view.updating = true;
  h.panel->update_status([](web_panel::AppStatusDto& s) { s.updating = true; });
  // A failure and a success wait together. One cycle handles both in the order they were sent,
  // each with its own log line and balloon.
  h.state->data_update_results.sender.send(base::err("数据同步失败: 网络错误"));
  h.state->data_update_results.sender.send(std::string("high"));
  h.cycle();
  const std::string patch = h.state->db->patch;
  const std::string heroes = std::to_string(h.state->db->champions.size());
  EXPECT_EQ(h.new_log_lines(), (std::vector<std::string>{
                                   "数据同步失败: 网络错误",
                                   "数据热重载成功: v" + patch + " (high) " + heroes + "位英雄",
                               }));
  EXPECT_EQ(h.tray->balloons, (std::vector<Balloon>{
                                  {"数据更新失败", "数据同步失败: 网络错误"},
                                  {"数据更新完成", "已热重载 v" + patch + " [high] 数据（" + heroes + "位英雄）"},
                              }));
  EXPECT_NE(h.state->db, old_db);
  // The panel must hold the same database object as the worker, or it would go on answering from
  // the old data.
  EXPECT_EQ(h.panel->cells().db->copy(), h.state->db);
  EXPECT_FALSE(h.tray->view.updating);
  EXPECT_EQ(h.tray->view.band, "high");
  EXPECT_EQ(h.tray->view.patch, patch);
  const auto status = h.status();
  EXPECT_FALSE(status.updating);
  EXPECT_EQ(status.band, "high");
}

TEST(WorkerResults, AReloadThatFailsAfterASuccessfulUpdateIsToldAndKeepsTheOldDatabase) {
  Harness h;
  h.start_clean();
  const auto old_db = h.state->db;
  const std::string old_band = h.status().band;
  // A lone brace is not valid JSON, so the reload fails although the update itself is reported as
  // a success.
  std::ofstream(h.base() / "data" / "augments.json", std::ios::trunc) << "{";
  h.tray->view.updating = true;
  h.state->data_update_results.sender.send(std::string("high"));
  h.cycle();
  const auto lines = h.new_log_lines();
  ASSERT_EQ(lines.size(), 1u);
  // Searching backwards from position 0 can match only at the start of the line, so this is a test
  // for a prefix.
  EXPECT_EQ(lines[0].rfind("[错误] ", 0), 0u) << lines[0];
  ASSERT_EQ(h.tray->balloons.size(), 1u);
  EXPECT_EQ(h.tray->balloons[0].title, "数据更新失败");
  EXPECT_EQ("[错误] " + h.tray->balloons[0].body, lines[0]);
  EXPECT_EQ(h.state->db, old_db);
  EXPECT_FALSE(h.tray->view.updating);
  EXPECT_FALSE(h.status().updating);
  // The band "high" came with the result, but it is not shown while the old data is still in use.
  EXPECT_EQ(h.status().band, old_band);
}

TEST(WorkerResults, AReleaseCheckKeepsTheAddressesAndTellsOnlyOfANewerVersion) {
  Harness h;
  h.start_clean();
  // The running and the latest version are equal and the newer flag is false. The panel gets its
  // message and the page address, while the log and the tray stay silent.
  h.state->update_check_results.sender.send(
      app::UpdateCheckResult{"1.0.1", "1.0.1", "", "", "https://example.test/releases", false});
  h.cycle();
  EXPECT_TRUE(h.new_log_lines().empty());
  EXPECT_TRUE(h.tray->balloons.empty());
  EXPECT_EQ(h.status().update_message, "当前已是最新版本 v1.0.1");
  EXPECT_EQ(h.status().update_url, "https://example.test/releases");
  EXPECT_EQ(h.state->update_page_url, "https://example.test/releases");

  h.state->update_check_results.sender.send(
      app::UpdateCheckResult{"1.0.1", "1.2.0", "新功能", "https://example.test/setup.exe", "https://example.test/r", true});
  // Handled in the same cycle, after the success. It replaces the message alone, so the installer
  // address and the available flag of the newer version survive.
  h.state->update_check_results.sender.send(base::err("无法连接更新服务器，请检查网络或前往官网手动下载"));
  h.cycle();
  EXPECT_EQ(h.new_log_lines(), std::vector<std::string>{"[软件更新] 检测到新版本 v1.2.0"});
  EXPECT_EQ(h.tray->balloons,
            (std::vector<Balloon>{{"发现助手新版本", "最新版本 v1.2.0 已发布，打开主窗口即可一键升级"}}));
  EXPECT_EQ(h.state->update_download_url, "https://example.test/setup.exe");
  EXPECT_EQ(h.status().update_message, "检查更新失败: 无法连接更新服务器，请检查网络或前往官网手动下载");
  EXPECT_TRUE(h.status().update_available) << "a failed check leaves the last result's fields";
}

TEST(WorkerResults, ADownloadedInstallerIsStartedAndTheWorkerQuitsAfterTheRemainingResults) {
  Harness h;
  h.start_clean();
  h.state->download_results.sender.send(base::err("下载新版安装包失败: 超时"));
  // The failure sent first does not stop this one from being handled, and the quit comes after
  // both, which puts the exit line last in the log.
  h.state->download_results.sender.send(installer_at("/tmp/VorlinkTolvyHelper_Update_Setup.exe"));
  EXPECT_EQ(h.cycle(), app::CycleEnd::Quit);
  EXPECT_EQ(h.new_log_lines(), (std::vector<std::string>{
                                   "[下载更新失败] 下载新版安装包失败: 超时",
                                   "[软件更新] 安装包下载完成，正在启动静默升级: /tmp/VorlinkTolvyHelper_Update_Setup.exe",
                                   "助手正常退出",
                               }));
  EXPECT_EQ(h.updater->launched.size(), 1u);
  EXPECT_TRUE(h.tray->closed);
  EXPECT_EQ(h.ui_kinds().back(), UiEventKind::Exit);
}

TEST(WorkerResults, AnInstallerThatFailsToStartIsToldAndTheWorkerGoesOn) {
  Harness h;
  h.start_clean();
  h.updater->launch = base::err("启动安装程序失败: 拒绝访问");
  // Marks a download as running, since the result is sent without the command that would have set
  // the flag.
  h.panel->update_status([](web_panel::AppStatusDto& s) { s.update_downloading = true; });
  h.state->download_results.sender.send(installer_at("/tmp/setup.exe"));
  EXPECT_EQ(h.cycle(), app::CycleEnd::Continue);
  EXPECT_EQ(h.new_log_lines(), (std::vector<std::string>{
                                   "[软件更新] 安装包下载完成，正在启动静默升级: /tmp/setup.exe",
                                   "[软件更新失败] 启动安装程序失败: 拒绝访问",
                               }));
  // The flag must fall even though the start failed; otherwise the panel would keep showing a
  // download that is over.
  EXPECT_FALSE(h.status().update_downloading);
  EXPECT_EQ(h.status().update_message, "启动安装程序失败: 拒绝访问");
  EXPECT_FALSE(h.tray->closed);
}

TEST(WorkerResults, TheStartUpCheckRunsFourSecondsLater) {
  Harness h;
  // Uses the plain start because the check queued by it is the subject here.
  ASSERT_TRUE(h.start());
  h.updater->check = base::err("offline");
  // The clock only adds up what was asked of it, so the four seconds are measured as a difference
  // and the test does not really wait.
  const auto before = h.clock.total_slept();
  h.run_jobs();
  EXPECT_EQ(h.clock.total_slept() - before, milliseconds(4000));
  h.cycle();
  EXPECT_EQ(h.status().update_message, "检查更新失败: offline");
}

}  // namespace
