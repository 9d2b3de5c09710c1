// Every command over the worker with stand-ins: state before, command, state
// after, config.json written or not, log lines, UI events, overlay and tray.

#include <gtest/gtest.h>

#include <cmath>

#include "app/worker/commands.h"
#include "app/worker/worker.h"
#include "fakes/fake_release_source.h"
#include "updater/updater.h"
#include "ingame_chat/ingame_chat.h"
#include "worker_harness.h"

namespace {

using namespace worker_test;
using app::UiEventKind;
using app::WorkerPhase;
using web_panel::AppStatusDto;

// Reads in binary so that two reads can be compared byte for byte. A file that cannot be opened
// gives an empty string and no error, so a missing config.json compares as empty text.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Tests choose between two roads. send() queues a command and runs a whole cycle, phase work and
// wait included; drain() calls the handler directly, so state set by hand, such as the phase, is
// not touched by anything but the commands.
class Commands : public ::testing::Test {
 protected:
  void SetUp() override {
    h.start_clean();
    // Taken after the start, so whatever starting writes to config.json is part of the baseline
    // and not counted as a command's save.
    saved_before = read_file(h.base() / "config.json");
  }
  void send(TrayCommand command) {
    h.commands->queued.push_back(std::move(command));
    h.cycle();
  }
  // Handles the commands in one drain, without the rest of a cycle's work.
  void drain(std::vector<TrayCommand> commands) {
    for (auto& command : commands) app::handle_command(*h.state, command);
  }
  // Reloads config.json from disk, so a match proves the save and not just the value in memory. If
  // the load fails, the test is marked failed and a default config is returned, which lets the
  // remaining checks run.
  config::Config saved() const {
    auto config = config::Config::load(h.base() / "config.json");
    EXPECT_TRUE(config.ok());
    return config.ok() ? config.value() : config::Config{};
  }
  // Compares contents, not write times: a save that writes the same bytes again counts as not
  // written. A test that must see such a save deletes the file first.
  bool config_written() const { return read_file(h.base() / "config.json") != saved_before; }
  std::vector<app::UiEvent> ui_events_of(UiEventKind kind) const {
    std::vector<app::UiEvent> found;
    for (const auto& event : h.ui->events) {
      if (event.kind == kind) found.push_back(event);
    }
    return found;
  }
  // Returns a copy, so commands handled later do not change what a test already holds.
  overlay::OverlayState overlay() const { return *h.overlay_state->snapshot(); }
  // An augment name the database files under some archetype.
  std::pair<std::string, std::string> augment_with_archetype() const {
    // Takes the first name that has an archetype instead of a fixed one, so the tests do not
    // depend on a particular entry of the sample data.
    for (const auto& name : h.state->db->all_augment_names()) {
      if (auto archetype = h.state->db->classify_archetype(name)) return {name, *archetype};
    }
    ADD_FAILURE() << "the sample data files no augment under an archetype";
    return {};
  }
  // Sets the state by hand instead of letting the worker find a running game, so it belongs with
  // drain(). A full cycle would run the phase work on a state that no game source backs.
  void enter_game(bool foreground = true) {
    h.state->phase = WorkerPhase::InGame;
    h.state->current_champion = "黑暗之女";
    h.game_window->foreground = foreground;
  }

  Harness h;
  std::string saved_before;
};

// One row of the toggle table: a command, a reader for each place where its setting can show, and
// the exact log lines the command leaves.
struct Toggle {
  const char* name;
  TrayCommand command;
  std::function<bool(const config::Config&)> setting;
  std::function<bool(const AppStatusDto&)> panel;
  std::function<std::optional<bool>(const TrayViewState&)> tray;  // none: the tray has no such flag
  std::vector<std::string> log;
};

TEST_F(Commands, SettingTogglesAreSavedAtOnceAndShownWhereTheyAppear) {
  const std::vector<Toggle> toggles = {
      {"bench", TrayCommand{TrayCommand::ToggleBench{}}, [](auto& c) { return c.show_champ_select_bench; },
       [](auto& s) { return s.show_bench; }, [](auto& v) { return std::optional<bool>(v.show_bench); }, {}},
      {"build", TrayCommand{TrayCommand::ToggleBuild{}}, [](auto& c) { return c.show_build_and_enemy_tips; },
       [](auto& s) { return s.show_build; }, [](auto& v) { return std::optional<bool>(v.show_build); }, {}},
      {"auto panel", TrayCommand{TrayCommand::ToggleAutoPanel{}}, [](auto& c) { return c.auto_open_match_panel; },
       [](auto& s) { return s.auto_open_panel; }, [](auto& v) { return std::optional<bool>(v.auto_open_panel); }, {}},
      {"chat hotkey", TrayCommand{TrayCommand::ToggleChatHotkey{}},
       [](auto& c) { return c.enable_ingame_chat_hotkey; }, [](auto& s) { return s.enable_chat_hotkey; },
       [](auto&) { return std::optional<bool>(); }, {}},
      {"bench swap on", TrayCommand{TrayCommand::SetAutoBenchSwap{true}}, [](auto& c) { return c.auto_bench_swap; },
       [](auto& s) { return s.auto_bench_swap; }, [](auto&) { return std::optional<bool>(); },
       {"[高风险功能] 用户已阅读并同意免责声明，开启自动抢备战席英雄"}},
  };
  for (const auto& toggle : toggles) {
    SCOPED_TRACE(toggle.name);
    // Each row gets its own harness, so log lines and saved values of one row cannot reach the
    // next.
    Harness fresh;
    fresh.start_clean();
    const bool before = toggle.setting(fresh.state->config);
    const TrayViewState tray_before = fresh.tray->view;
    fresh.commands->queued.push_back(toggle.command);
    fresh.cycle();
    const bool after = toggle.setting(fresh.state->config);
    // Holds for the bench swap row too, although that command sets a value instead of flipping it:
    // the setting is off after a clean start.
    EXPECT_NE(after, before);
    auto reread = config::Config::load(fresh.base() / "config.json");
    ASSERT_TRUE(reread.ok());
    EXPECT_EQ(toggle.setting(reread.value()), after);
    EXPECT_EQ(toggle.panel(fresh.status()), after);
    if (auto flag = toggle.tray(fresh.tray->view)) {
      EXPECT_EQ(*flag, after);
    } else {
      // Without a flag of its own to look at, the whole view is compared, which also catches a
      // change to some unrelated tray field.
      EXPECT_EQ(fresh.tray->view, tray_before) << "the tray has no such flag";
    }
    EXPECT_EQ(fresh.new_log_lines(), toggle.log);
  }
}

TEST_F(Commands, TurningTheBenchSwapOffLogsItsOwnLine) {
  // The swap is already off after a clean start, so this command changes no value. It is logged
  // all the same.
  send(TrayCommand{TrayCommand::SetAutoBenchSwap{false}});
  EXPECT_EQ(h.new_log_lines(), std::vector<std::string>{"[高风险功能] 已关闭自动抢备战席英雄"});
  EXPECT_FALSE(saved().auto_bench_swap);
}

// The scale is held between 0.7 and 1.3: 0.5 becomes 0.7, 2.0 becomes 1.3 and 1.15 passes
// unchanged. NaN needs a case of its own because its comparisons are all false, so a plain clamp
// would let it through; here it must end as 0.7.
TEST_F(Commands, TheHudScaleIsClampedStoredAndSent) {
  struct Case {
    float given;
    float stored;
  };
  for (const Case c : {Case{0.5f, 0.7f}, Case{2.0f, 1.3f}, Case{1.15f, 1.15f}, Case{std::nanf(""), 0.7f}}) {
    SCOPED_TRACE(c.given);
    // Events pile up over the cases, and the count of one below is meant for this case alone.
    h.ui->events.clear();
    drain({TrayCommand{TrayCommand::SetHudScale{c.given}}});
    EXPECT_EQ(h.state->config.hud_scale, c.stored);
    // Exact equality is intended: the float must survive being written to config.json as text and
    // read back.
    EXPECT_EQ(saved().hud_scale, c.stored);
    EXPECT_EQ(h.status().hud_scale, c.stored);
    ASSERT_EQ(h.ui->events.size(), 1u);
    EXPECT_EQ(h.ui->events[0].kind, UiEventKind::SetHudScale);
    EXPECT_EQ(h.ui->events[0].scale, c.stored);
  }
}

TEST_F(Commands, BenchWishesIgnoreBadIdsAndDuplicatesAndRemovingAlwaysSaves) {
  drain({TrayCommand{TrayCommand::AddBenchWish{0}}, TrayCommand{TrayCommand::AddBenchWish{-3}}});
  EXPECT_FALSE(config_written()) << "ids of 0 or less change nothing";
  EXPECT_TRUE(h.state->config.bench_wishlist_ids.empty());

  // 103, 7, 103 must end as 103, 7: the order of the first adds is kept, and the second 103
  // neither moves nor repeats the entry.
  drain({TrayCommand{TrayCommand::AddBenchWish{103}}, TrayCommand{TrayCommand::AddBenchWish{7}},
         TrayCommand{TrayCommand::AddBenchWish{103}}});
  EXPECT_EQ(h.state->config.bench_wishlist_ids, (std::vector<int32_t>{103, 7}));
  EXPECT_EQ(saved().bench_wishlist_ids, (std::vector<int32_t>{103, 7}));
  EXPECT_EQ(h.status().bench_wishlist_ids, (std::vector<int32_t>{103, 7}));

  // Removing an id that is not listed still saves: the file is rewritten.
  fs::remove(h.base() / "config.json");
  // The file was just deleted, so the list can be read back only if removing the unlisted 55 wrote
  // config.json anew. Comparing contents would not show this, since the list itself is unchanged.
  drain({TrayCommand{TrayCommand::RemoveBenchWish{55}}});
  EXPECT_EQ(saved().bench_wishlist_ids, (std::vector<int32_t>{103, 7}));
  drain({TrayCommand{TrayCommand::RemoveBenchWish{103}}});
  EXPECT_EQ(saved().bench_wishlist_ids, std::vector<int32_t>{7});
  EXPECT_EQ(h.status().bench_wishlist_ids, std::vector<int32_t>{7});
}

TEST_F(Commands, AFailedSaveKeepsTheNewValueInMemory) {
  // The folder does not exist, so both saves fail, while the original config.json stays in place
  // for the last check to compare.
  h.state->config_path = h.base() / "no such folder" / "config.json";
  drain({TrayCommand{TrayCommand::ToggleBuild{}}, TrayCommand{TrayCommand::AddBenchWish{9}}});
  EXPECT_FALSE(h.state->config.show_build_and_enemy_tips);
  EXPECT_EQ(h.state->config.bench_wishlist_ids, std::vector<int32_t>{9});
  // The panel and the tray follow the value in memory, so they show the new setting although it
  // did not reach the disk.
  EXPECT_FALSE(h.status().show_build);
  EXPECT_FALSE(h.tray->view.show_build);
  EXPECT_TRUE(h.new_log_lines().empty()) << "save errors are dropped";
  // Looks at the config.json in the base folder, not at the redirected path.
  EXPECT_FALSE(config_written());
}

TEST_F(Commands, PickedAugmentsKeepTheNewestFourAndEveryAddLogs) {
  const auto [with_archetype, archetype] = augment_with_archetype();
  // Six adds against a limit of four. The fifth name pushes out the oldest, 甲, and the sixth is a
  // repeat that leaves the list as it is.
  drain({TrayCommand{TrayCommand::AddPickedAugment{"甲"}}, TrayCommand{TrayCommand::AddPickedAugment{"乙"}},
         TrayCommand{TrayCommand::AddPickedAugment{"丙"}}, TrayCommand{TrayCommand::AddPickedAugment{"丁"}},
         TrayCommand{TrayCommand::AddPickedAugment{with_archetype}},
         TrayCommand{TrayCommand::AddPickedAugment{with_archetype}}});
  const std::vector<std::string> expected{"乙", "丙", "丁", with_archetype};
  EXPECT_EQ(h.state->picked_augments, expected);
  EXPECT_EQ(h.status().picked_augments, expected);
  // One entry only: the repeated name does not list its archetype a second time.
  EXPECT_EQ(h.state->picked_archetypes, std::vector<std::string>{archetype});
  const auto lines = h.new_log_lines();
  ASSERT_EQ(lines.size(), 6u) << "a name already listed still logs";
  EXPECT_EQ(lines[0], "[已选沃林] 手动添加: 甲 → Tab 联动出装已更新");
  EXPECT_EQ(lines[5], "[已选沃林] 手动添加: " + with_archetype + " → Tab 联动出装已更新");

  // Removal touches the names alone; the archetypes go only with the full clear further down.
  drain({TrayCommand{TrayCommand::RemovePickedAugment{with_archetype}}});
  EXPECT_EQ(h.state->picked_augments, (std::vector<std::string>{"乙", "丙", "丁"}));
  EXPECT_EQ(h.state->picked_archetypes, std::vector<std::string>{archetype}) << "archetypes stay";
  EXPECT_EQ(h.new_log_lines().size(), 6u) << "removing logs nothing";

  drain({TrayCommand{TrayCommand::ClearPickedAugments{}}});
  EXPECT_TRUE(h.state->picked_augments.empty());
  EXPECT_TRUE(h.state->picked_archetypes.empty());
  EXPECT_TRUE(h.status().picked_augments.empty());
}

TEST_F(Commands, APickedNameLosesItsControlCharactersBeforeItIsListedOrLogged) {
  // The line break, the 0x7f and the tab are dropped while the ordinary space stays, so the name
  // becomes one line. Left in, the line break would split one log entry into two.
  drain({TrayCommand{TrayCommand::AddPickedAugment{"疾风\n[1] 伪造\x7f\t行"}}});
  EXPECT_EQ(h.state->picked_augments, std::vector<std::string>{"疾风[1] 伪造行"});
  EXPECT_EQ(h.new_log_lines(), std::vector<std::string>{"[已选沃林] 手动添加: 疾风[1] 伪造行 → Tab 联动出装已更新"});
  // The name to remove is cleaned in the same way before it is looked up, so the extra carriage
  // return does not stop it from matching the stored entry.
  drain({TrayCommand{TrayCommand::RemovePickedAugment{"疾风[1]\r 伪造行"}}});
  EXPECT_TRUE(h.state->picked_augments.empty());
}

TEST_F(Commands, PickingRefreshesThePublishedGuideInGame) {
  enter_game();
  // No cycle runs here, so the guide can only have been published by the command itself.
  drain({TrayCommand{TrayCommand::AddPickedAugment{"甲"}}});
  EXPECT_TRUE(h.guide_published());
}

TEST_F(Commands, TabShowsTheGuideOnlyInGameInFrontWithTipsOn) {
  struct Case {
    const char* name;
    WorkerPhase phase;
    bool tips;
    bool foreground;
    bool shown;
  };
  // The first row meets all three conditions, and each later row breaks exactly one, so a failure
  // points at the condition that was not checked.
  const std::vector<Case> cases = {
      {"in game in front", WorkerPhase::InGame, true, true, true},
      {"champion select", WorkerPhase::ChampSelect, true, true, false},
      {"tips off", WorkerPhase::InGame, false, true, false},
      {"game behind", WorkerPhase::InGame, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Harness fresh;
    fresh.start_clean();
    fresh.state->phase = c.phase;
    fresh.state->current_champion = "黑暗之女";
    fresh.state->config.show_build_and_enemy_tips = c.tips;
    fresh.game_window->foreground = c.foreground;
    // The handler is called directly because a cycle would run the phase work on the phase set
    // above.
    app::handle_command(*fresh.state, TrayCommand{TrayCommand::TabHeld{true}});
    if (c.shown) {
      ASSERT_EQ(fresh.ui->events.size(), 1u);
      EXPECT_EQ(fresh.ui->events[0].kind, UiEventKind::SetHudVisible);
      EXPECT_TRUE(fresh.ui->events[0].flag);
    } else {
      EXPECT_TRUE(fresh.ui->events.empty());
    }
    // Drops the event of the key press, so that the count below covers the release alone.
    fresh.ui->events.clear();
    // The release sends its hide event even in the rows where nothing was shown, so a HUD left
    // over from an earlier phase cannot stay on screen.
    app::handle_command(*fresh.state, TrayCommand{TrayCommand::TabHeld{false}});
    ASSERT_EQ(fresh.ui->events.size(), 1u) << "a release hides the HUD in every phase";
    EXPECT_EQ(fresh.ui->events[0].kind, UiEventKind::SetHudVisible);
    EXPECT_FALSE(fresh.ui->events[0].flag);
  }
}

TEST_F(Commands, TestModeCountsAsTheGameInFront) {
  h.state->config.test_mode_champion = "黑暗之女";
  // The window is put behind on purpose. The same state without a test champion is the "game
  // behind" row of the Tab test, which shows nothing.
  enter_game(false);
  drain({TrayCommand{TrayCommand::TabHeld{true}}});
  EXPECT_EQ(ui_events_of(UiEventKind::SetHudVisible).size(), 1u);
}

TEST_F(Commands, APinnedHudOutlivesTheTabReleaseEvenWithoutAGuide) {
  enter_game();
  // A champion the data does not know has no guide, which separates the pin flag from the showing
  // of the HUD: the flag is set while no event is sent.
  h.state->current_champion = "没有这个英雄";
  drain({TrayCommand{TrayCommand::ToggleHudPin{}}});
  EXPECT_TRUE(h.state->hud_pinned);
  EXPECT_TRUE(h.ui->events.empty()) << "no guide: nothing to show";
  drain({TrayCommand{TrayCommand::TabHeld{false}}});
  EXPECT_TRUE(h.ui->events.empty()) << "pinned: the release does nothing";
  // Unpinning sends the hide event even though nothing was shown while pinned.
  drain({TrayCommand{TrayCommand::ToggleHudPin{}}});
  EXPECT_FALSE(h.state->hud_pinned);
  ASSERT_EQ(h.ui->events.size(), 1u);
  EXPECT_FALSE(h.ui->events[0].flag);

  h.state->current_champion = "黑暗之女";
  h.ui->events.clear();
  drain({TrayCommand{TrayCommand::ToggleHudPin{}}});
  EXPECT_TRUE(h.state->hud_pinned);
  ASSERT_EQ(h.ui->events.size(), 1u);
  EXPECT_TRUE(h.ui->events[0].flag);

  // Outside the game the pin command is ignored, so the pin set just before stays on.
  h.state->phase = WorkerPhase::Idle;
  drain({TrayCommand{TrayCommand::ToggleHudPin{}}});
  EXPECT_TRUE(h.state->hud_pinned) << "the pin changes only in game in front";
}

TEST_F(Commands, CalibratingTwiceInOneDrainEndsWithBothFlagsOff) {
  drain({TrayCommand{TrayCommand::ToggleCalibrate{}}});
  EXPECT_TRUE(h.state->calibrating);
  EXPECT_TRUE(h.tray->view.calibrate);
  EXPECT_TRUE(h.status().calibrate_on);
  const auto shown = overlay();
  EXPECT_TRUE(shown.visible);
  ASSERT_EQ(shown.calib.size(), 3u);
  // Frame names count from one and the rectangles from zero, so index 1 is "card2".
  EXPECT_EQ(shown.calib[1], (overlay::CalibrationFrame{"card2", h.state->card_rects[1]}));
  EXPECT_EQ(app::cycle_wait(*h.state), std::chrono::milliseconds(200));

  // A second harness takes both toggles through the real queue, so one cycle's drain handles them
  // back to back. The tray, the panel and the overlay must all end as if calibration had not been
  // touched.
  Harness twice;
  twice.start_clean();
  twice.commands->queued.push_back(TrayCommand{TrayCommand::ToggleCalibrate{}});
  twice.commands->queued.push_back(TrayCommand{TrayCommand::ToggleCalibrate{}});
  twice.cycle();
  EXPECT_FALSE(twice.state->calibrating);
  EXPECT_FALSE(twice.tray->view.calibrate);
  EXPECT_FALSE(twice.status().calibrate_on);
  EXPECT_FALSE(twice.overlay_state->snapshot()->visible);
}

TEST_F(Commands, WhileCalibratingThePhaseWorkStops) {
  // A test champion would normally bring the worker into the game within its first cycle. Staying
  // Idle therefore shows that calibration holds the phase work back.
  h.state->config.test_mode_champion = "黑暗之女";
  send(TrayCommand{TrayCommand::ToggleCalibrate{}});
  EXPECT_EQ(h.state->phase, WorkerPhase::Idle);
  // The cycle still waits, at the calibration pace of 200 ms.
  EXPECT_EQ(h.commands->waits.back(), std::chrono::milliseconds(200));
}

TEST_F(Commands, TurningTheBenchOffHidesTheOverlayOnlyInChampionSelect) {
  for (const auto phase : {WorkerPhase::Idle, WorkerPhase::InGame, WorkerPhase::ChampSelect}) {
    Harness fresh;
    fresh.start_clean();
    // The overlay is put up by hand in all three phases, so that only the handling of the toggle
    // decides whether it stays.
    fresh.state->overlay->show_champ_select({matcher::HeroRankItem{"黑暗之女", "Annie", 53.5f, 7, true}});
    fresh.state->phase = phase;
    // The bench setting is on after a clean start, so this toggle turns it off.
    app::handle_command(*fresh.state, TrayCommand{TrayCommand::ToggleBench{}});
    EXPECT_EQ(fresh.overlay_state->snapshot()->visible, phase != WorkerPhase::ChampSelect);
  }
}

TEST_F(Commands, InstallingDownloadsWhenAnInstallerIsKnownElseOpensOnlyWebPages) {
  drain({TrayCommand{TrayCommand::InstallAppUpdate{}}});
  EXPECT_TRUE(h.jobs.empty()) << "before any check: nothing";
  EXPECT_TRUE(h.processes->opened_pages.empty());

  struct Case {
    std::string page;
    bool opened;
  };
  for (const auto& c : {Case{"http://example.test/r", true}, Case{"https://example.test/r", true},
                        Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false},
                        Case{"HTTPS://example.test/", false}}) {
    SCOPED_TRACE(c.page);
    h.processes->opened_pages.clear();
    h.state->update_page_url = c.page;
    drain({TrayCommand{TrayCommand::InstallAppUpdate{}}});
    EXPECT_EQ(h.processes->opened_pages, c.opened ? std::vector<std::string>{c.page} : std::vector<std::string>{});
  }

  // The page address of the last row is still set; a known installer address takes precedence over
  // it.
  h.state->update_download_url = "https://example.test/setup.exe";
  h.processes->opened_pages.clear();
  drain({TrayCommand{TrayCommand::InstallAppUpdate{}}});
  EXPECT_TRUE(h.processes->opened_pages.empty());
  EXPECT_TRUE(h.status().update_downloading);
  EXPECT_EQ(h.status().update_message, "正在高速下载新版安装程序，请稍候...");
  // The command only queues the download. Nothing reaches the updater until the jobs are run, so
  // the panel shows the download message first.
  ASSERT_EQ(h.job_names, std::vector<std::string>{"installer-download"});
  h.run_jobs();
  EXPECT_EQ(h.updater->downloads, std::vector<std::string>{"https://example.test/setup.exe"});
  // The job hands its outcome over through the channel. It is read here directly because no cycle
  // runs that would take it, and the harness's updater answers with a failure.
  auto result = h.state->download_results.receiver.try_recv();
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result.value->ok());
}

TEST_F(Commands, WhereNoInstallerCanStartTheUpgradeOpensTheReleasePage) {
  // Both addresses are known, so it is this switch alone that sends the command to the page
  // instead of the download.
  h.updater->installs = false;
  h.state->update_download_url = "https://example.test/setup.exe";
  h.state->update_page_url = "https://example.test/releases/tag/v1.2.0";
  drain({TrayCommand{TrayCommand::InstallAppUpdate{}}});
  EXPECT_EQ(h.processes->opened_pages, std::vector<std::string>{"https://example.test/releases/tag/v1.2.0"});
  EXPECT_TRUE(h.jobs.empty());
  EXPECT_FALSE(h.status().update_downloading);
  h.run_jobs();
  EXPECT_TRUE(h.updater->downloads.empty());
}

// Updater options whose every release source is `source`, reached over the tests' CA.
updater::UpdaterOptions options_on(const fakes::FakeReleaseSource& source, const fakes::TestCa& ca) {
  updater::UpdaterOptions options;
  options.sources.product_site_base = source.url("/site");
  options.sources.product_page_base = source.url("/page");
  options.sources.raw_mirror_base = source.url("/mirror");
  options.sources.raw_file_base = "https://raw.test";
  options.sources.code_host_base = source.url("/code");
  options.sources.release_api_base = source.url("/api");
  options.sources.release_repository = "owner/app";
  options.proxy = updater::UserProxy{};
  // The fake server's certificate is issued by the tests' own CA, which the updater must be told
  // of for its https requests to be accepted.
  options.extra_ca_file = ca.cert_file();
  // Ties the fake host name and port to the loopback address, so no name lookup is needed.
  options.pins.push_back({fakes::FakeReleaseSource::kHost, source.port(), "127.0.0.1"});
  return options;
}

// The program's own updater on a fake release source: on this system the
// upgrade opens the release page the check found, and nothing is downloaded.
TEST(UpgradeAction, OnThisSystemOpensTheReleasePageAndDownloadsNothing) {
  // The rest holds only where an installer cannot be run in place, so the test stops here on any
  // other system.
  ASSERT_FALSE(updater::installs_in_place());
  fakes::TestCa ca;
  fakes::FakeReleaseSource source(ca);
  const std::string page = source.url("/code/owner/app/releases/tag/v1.2.0");
  const std::string installer = source.url("/code/owner/app/releases/download/v1.2.0/VorlinkTolvyHelper_Setup.exe");
  source.script("/site/latest_release.json",
                {200, R"({"tag_name":"v1.2.0","html_url":")" + page + R"(","download_url":")" + installer + R"("})"});
  const updater::UpdaterOptions options = options_on(source, ca);

  Harness h;
  // Has to come before the start, so that the worker is started with this updater.
  h.real_updater = app::real_updater(options);
  h.start_clean();
  app::handle_command(*h.state, TrayCommand{TrayCommand::CheckAppUpdate{}});
  // The check takes three steps: the command queues a job, the job asks the source and sends its
  // result, and the next cycle takes the result into the state and the panel. The install command
  // below needs the page address from that last step.
  h.run_jobs();
  h.cycle();
  ASSERT_TRUE(h.status().update_available) << h.status().update_message;
  EXPECT_EQ(h.status().latest_version, "1.2.0");

  // The list of names also keeps jobs that have already run, here the check, so it is compared
  // with this copy and not with an empty list.
  const std::vector<std::string> jobs_before = h.job_names;
  app::handle_command(*h.state, TrayCommand{TrayCommand::InstallAppUpdate{}});
  EXPECT_EQ(h.processes->opened_pages, std::vector<std::string>{page});
  EXPECT_EQ(h.job_names, jobs_before) << "no download started";
  // Running the jobs and one more cycle brings out any download the command might have queued
  // after all.
  h.run_jobs();
  h.cycle();
  EXPECT_FALSE(h.status().update_downloading);
  EXPECT_NE(h.status().update_message.find("发现新版本 v1.2.0"), std::string::npos) << h.status().update_message;
  // The release source was asked for the release document only.
  for (const auto& request : source.requests()) {
    // The query is cut off before comparing, so only the path of each request counts.
    EXPECT_EQ(request.target.substr(0, request.target.find('?')), "/site/latest_release.json");
  }
}

// Release sources whose tag would forge log lines are passed over, and a
// file:, ftp: or UNC installer address is never taken.
TEST(UpgradeAction, AForgedReleaseTagReachesNeitherTheLogNorTheTray) {
  fakes::TestCa ca;
  fakes::FakeReleaseSource source(ca);
  // In a raw string the \n stays as two characters, so the JSON is valid and the line break
  // appears only once the updater has parsed the tag.
  const std::string forged = R"({"tag_name":"9.9.9\n[1799999999] FORGED update","download_url":"file:///C:/x.exe"})";
  // The first two sources give the same refused tag, so the check has to go on past both before it
  // reaches the mirror.
  source.script("/site/latest_release.json", {200, forged});
  source.script("/page/latest_release.json", {200, forged});
  source.script("/mirror/https://raw.test/owner/app/main/latest_release.json",
                {200, R"({"tag_name":"1.2.0","download_url":"ftp://dl.test/setup.exe",
                          "assets":[{"name":"setup.exe","browser_download_url":"\\\\evil.test\\share\\setup.exe"}]})"});
  const updater::UpdaterOptions options = options_on(source, ca);

  Harness h;
  h.real_updater = app::real_updater(options);
  h.start_clean();
  app::handle_command(*h.state, TrayCommand{TrayCommand::CheckAppUpdate{}});
  h.run_jobs();
  h.cycle();
  EXPECT_EQ(h.status().latest_version, "1.2.0");
  // The mirror's version is accepted while neither of its two addresses is, the ftp one or the
  // asset's, which decodes to a path starting with two backslashes. The address stays empty and
  // the version is still reported.
  EXPECT_EQ(h.state->update_download_url, "");
  EXPECT_EQ(h.new_log_lines(), std::vector<std::string>{"[软件更新] 检测到新版本 v1.2.0"});
  for (const auto& line : h.status().recent_logs) EXPECT_EQ(line.find("FORGED"), std::string::npos) << line;
  for (const auto& balloon : h.tray->balloons) EXPECT_EQ(balloon.body.find("FORGED"), std::string::npos) << balloon.body;
}

TEST_F(Commands, ReleaseChecksRunOnDemandAndEachAnswerIsHandled) {
  // Two requests in one drain start two jobs; the second is not merged into the first.
  drain({TrayCommand{TrayCommand::CheckAppUpdate{}}, TrayCommand{TrayCommand::CheckAppUpdate{}}});
  EXPECT_EQ(h.status().update_message, "正在检查软件新版本...");
  EXPECT_EQ(h.job_names, (std::vector<std::string>{"update-check", "update-check"}));
  h.run_jobs();
  EXPECT_EQ(h.clock.total_slept(), std::chrono::milliseconds(0)) << "no delay on demand";
  // One cycle takes both failed answers, and the panel keeps the error text of the last.
  h.cycle();
  EXPECT_EQ(h.status().update_message, "检查更新失败: offline");
}

TEST_F(Commands, DataUpdatesShowProgressAndRunTheScriptForTheBand) {
  // With a PowerShell path known, the job has a program to run; the path is expected as the first
  // word of the command line and the band as the last.
  h.processes->pwsh = "/opt/pwsh/pwsh";
  drain({TrayCommand{TrayCommand::SetBand{"high"}}});
  EXPECT_EQ(h.state->config.band, "high");
  EXPECT_EQ(saved().band, "high");
  EXPECT_TRUE(h.tray->view.updating);
  EXPECT_TRUE(h.status().updating);
  EXPECT_NE(h.status().band, "high") << "the band shows only after the reload";
  EXPECT_EQ(h.tray->balloons, (std::vector<Balloon>{{"正在切换分段", "后台正在同步 [high] 最新大数据..."}}));
  // Sent while the first update is still marked as running, and accepted: both jobs run below.
  drain({TrayCommand{TrayCommand::UpdateData{}}});
  EXPECT_EQ(h.tray->balloons.back(), (Balloon{"正在更新数据", "后台正在拉取最新国服沃林大数据..."}));
  h.run_jobs();
  ASSERT_EQ(h.processes->runs.size(), 2u);
  EXPECT_EQ(h.processes->runs[0].front(), "/opt/pwsh/pwsh");
  EXPECT_EQ(h.processes->runs[0].back(), "high");
  EXPECT_EQ(h.processes->runs[1].back(), "high") << "the current band";
}

TEST_F(Commands, WindowCommandsReachTheUiAndTheLogOpensWithItsPath) {
  drain({TrayCommand{TrayCommand::ShowWindow{}}, TrayCommand{TrayCommand::PanelReady{}},
         TrayCommand{TrayCommand::SetTheme{true}}, TrayCommand{TrayCommand::OpenLog{}}});
  // The four commands together start one fetch. Its false stands against the true of a refresh
  // request, which clears the history.
  EXPECT_EQ(h.fetches->fetches, std::vector<bool>{false});
  EXPECT_EQ(h.ui_kinds(), (std::vector<UiEventKind>{UiEventKind::ShowMainWindow, UiEventKind::ShowMainWindowOnce,
                                                   UiEventKind::SetDarkTitleBar}));
  // Opening the log goes to the process launcher, so it adds no UI event to the list above.
  EXPECT_EQ(h.processes->opened_files, std::vector<fs::path>{h.base() / "helper.log"});
}

TEST_F(Commands, TeamChatTakesOneOfThreeRoads) {
  drain({TrayCommand{TrayCommand::SendTeamChat{true}}});
  EXPECT_TRUE(h.new_log_lines().empty()) << "the hotkey setting is off";

  h.state->config.enable_ingame_chat_hotkey = true;
  // The title holds quotes to show that it is logged as it stands, unlike the sent lines below,
  // whose quotes are escaped.
  h.game_window->title = "记事本 \"草稿\"";
  drain({TrayCommand{TrayCommand::SendTeamChat{true}}});
  EXPECT_EQ(h.new_log_lines().back(), "[局内发战绩跳过] 当前前台窗口不是游戏: \"记事本 \"草稿\"\"");

  h.game_window->foreground = true;
  drain({TrayCommand{TrayCommand::SendTeamChat{false}}});
  EXPECT_EQ(h.new_log_lines().back(), "[局内发战绩跳过] 当前无战绩数据");

  // The champion name contains quotes, so the logged list has something to escape.
  const auto snapshot = one_against_one("\"引号\"英雄");
  h.panel->update_snapshot(snapshot);
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own);
    const auto lines = ingame_chat::format_team_lines(snapshot, own);
    ASSERT_FALSE(lines.empty());
    // Drops the jobs of the previous round, so that the lines typed last belong to this one.
    h.jobs.clear();
    drain({TrayCommand{TrayCommand::SendTeamChat{own}}});
    // Rebuilds the logged form of the lines: a bracketed list, each entry in quotes, with a
    // backslash before every quote or backslash inside it. A name written \"引号\"英雄 in the log is
    // therefore "引号"英雄 in the game.
    std::string list = "[";
    for (size_t i = 0; i < lines.size(); ++i) {
      std::string quoted;
      for (char c : lines[i]) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
      }
      list += (i ? ", \"" : "\"") + quoted + "\"";
    }
    list += "]";
    EXPECT_EQ(h.new_log_lines().back(), std::string("[局内发战绩(") + (own ? "PgUp我方" : "PgDn敌方") + ")] " + list);
    h.run_jobs();
    // What is typed are the plain lines; the escaping belongs to the log only.
    EXPECT_EQ(h.game_window->typed.back(), lines);
  }
}

}  // namespace
