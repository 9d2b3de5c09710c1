// The worker's cycle over stand-ins: command drain order, quit, background
// results, the waits and the Idle transitions.

#include <gtest/gtest.h>

#include "worker_harness.h"

namespace {

using namespace worker_test;
using app::UiEventKind;
using app::WorkerPhase;
using std::chrono::milliseconds;

TEST(WorkerCycle, TheCommandThatEndedTheWaitComesFirstThenTheQueuedOnesInArrivalOrder) {
  Harness h;
  h.start_clean();
  h.commands->arrivals.push_back(TrayCommand{TrayCommand::SetTheme{true}});
  EXPECT_EQ(h.cycle(), app::CycleEnd::Continue);  // its wait ends with the command
  h.commands->queued.push_back(TrayCommand{TrayCommand::PanelReady{}});
  h.commands->queued.push_back(TrayCommand{TrayCommand::SetTheme{false}});
  EXPECT_EQ(h.cycle(), app::CycleEnd::Continue);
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
  h.state->data_update_results.sender.send(std::string("normal"));
  EXPECT_EQ(h.cycle(), app::CycleEnd::Quit);
  EXPECT_FALSE(h.state->config.show_champ_select_bench);
  auto saved = config::Config::load(h.base() / "config.json");
  ASSERT_TRUE(saved.ok());
  EXPECT_FALSE(saved->show_champ_select_bench) << "the toggle after Quit is still saved";
  EXPECT_EQ(h.new_log_lines(), std::vector<std::string>{"助手正常退出"});
  EXPECT_EQ(h.overlay_window->calls.back(), "close");
  EXPECT_TRUE(h.tray->closed);
  EXPECT_EQ(h.ui_kinds().back(), UiEventKind::Exit);
  EXPECT_TRUE(h.tray->balloons.empty()) << "results are not handled after Quit";
  EXPECT_TRUE(h.commands->waits.empty());
}

TEST(WorkerCycle, WaitsFollowThePhaseAndTheCalibration) {
  Harness h;
  h.set_config("poll_idle_ms", "1234");
  h.set_config("poll_watch_ms", "350");
  h.set_config("poll_shown_ms", "210");
  h.start_clean();
  h.cycle();
  auto& s = *h.state;
  EXPECT_EQ(app::cycle_wait(s), milliseconds(1234));
  s.phase = WorkerPhase::ChampSelect;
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
  EXPECT_EQ(app::cycle_wait(s), milliseconds(200));
  EXPECT_EQ(h.commands->waits, std::vector<milliseconds>{milliseconds(1234)});
}

TEST(WorkerCycle, AnEndlessSettingSaturatesBeforeItReachesTheClock) {
  EXPECT_EQ(app::wait_from_setting(0), milliseconds(0));
  EXPECT_EQ(app::wait_from_setting(1500), milliseconds(1500));
  EXPECT_EQ(app::wait_from_setting(UINT64_MAX), app::kLongestWait);
  EXPECT_EQ(app::wait_from_setting(static_cast<uint64_t>(INT64_MAX)), app::kLongestWait);
  // The longest wait still fits when added to the steady clock's time.
  const auto now = std::chrono::steady_clock::now();
  EXPECT_GT(now + app::kLongestWait, now);
}

TEST(WorkerCycle, TestModeReachesTheGameInTheFirstCycleWithoutWaiting) {
  Harness h;
  h.set_config("test_mode_champion", "\"测试英雄\"");
  h.start_clean();
  h.state->picked_augments = {"a"};
  h.cycle();
  EXPECT_EQ(h.state->phase, WorkerPhase::InGame);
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
  h.client->session = lcu::ChampSelectResult{{1, 2}, 7};
  h.cycle();
  EXPECT_EQ(h.state->phase, WorkerPhase::Idle);
  EXPECT_EQ(h.client->champ_select_polls, 0);
  h.state->config.auto_bench_swap = true;
  h.cycle();
  EXPECT_EQ(h.state->phase, WorkerPhase::ChampSelect);
}

TEST(WorkerCycle, ARefreshRequestStartsAFetchThatClearsTheHistory) {
  Harness h;
  h.start_clean();
  {
    std::lock_guard lock(h.panel->cells().refresh_requested->mutex);
    h.panel->cells().refresh_requested->value = true;
  }
  h.cycle();
  h.cycle();
  EXPECT_EQ(h.fetches->fetches, std::vector<bool>{true});
}

}  // namespace
