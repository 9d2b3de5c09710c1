/*
 * Checks how the overlay handle changes the shared state and which window calls follow, and how a
 * window thread is started and ended. A recording window shares the state with the handle, so a
 * test can compare both the resulting content and the calls made. The spawn tests replace the real
 * thread body with small functions that send a window, send an error or send nothing.
 */
#include "overlay/overlay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "overlay/overlay_fixtures.h"

namespace overlay {
namespace {

using fixtures::badge;
using fixtures::guide;
using fixtures::rank_row;

// Records every window call, and whether the state's lock was held during it.
class RecordingWindow final : public OverlayWindow {
 public:
  explicit RecordingWindow(std::shared_ptr<SharedOverlayState> state) : state_(std::move(state)) {}
  void show_no_activate() override { record("show"); }
  void invalidate() override { record("invalidate"); }
  void hide() override { record("hide"); }
  void close() override { record("close"); }

  std::vector<std::string> calls;
  bool called_under_lock = false;

 private:
  void record(const char* call) {
    calls.push_back(call);
    // The flag is sticky: one call made under the lock keeps it set, whatever later calls find.
    called_under_lock = called_under_lock || state_->is_locked();
  }
  std::shared_ptr<SharedOverlayState> state_;
};

class OverlayHandleTest : public ::testing::Test {
 protected:
  // Needs a usable state: after mark_unusable() the snapshot holds no value to dereference.
  OverlayState state() { return *shared->snapshot(); }
  // Hands over the calls so far and empties the record, so that the next check sees only what came
  // after.
  std::vector<std::string> take_calls() { return std::exchange(window->calls, {}); }

  // The state must be declared before the window and the handle, since members are initialised in
  // this order and both take it.
  std::shared_ptr<SharedOverlayState> shared = std::make_shared<SharedOverlayState>();
  std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>(shared);
  OverlayHandle handle{shared, window};
};

// The order counts: the window is shown first and then asked to repaint.
const std::vector<std::string> kShowCalls = {"show", "invalidate"};
const std::vector<std::string> kHideCalls = {"hide"};

TEST_F(OverlayHandleTest, InitialStateIsEmptyAndHidden) {
  EXPECT_EQ(state(), OverlayState{});
  // Hiding an overlay that shows nothing still reaches the window, while the state stays equal to
  // a fresh one.
  handle.hide();
  EXPECT_EQ(state(), OverlayState{});
  EXPECT_EQ(take_calls(), kHideCalls);
}

TEST_F(OverlayHandleTest, ShowBadgesSetsBadgesGuideTitleAndLayout) {
  // Leaves a hero row behind, so that the later check for empty ranks proves that showing badges
  // clears them.
  handle.show_champ_select({rank_row("亚索", 50.0f, 1)});
  take_calls();
  auto badges = fixtures::four_card_choice();
  handle.show_badges("疾风剑豪", true, badges, guide("tip"));
  const OverlayState s = state();
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(s.title, "疾风剑豪");
  EXPECT_EQ(s.badges, badges);
  ASSERT_TRUE(s.build.has_value());
  EXPECT_EQ(s.build->enemy_tip, "tip");
  EXPECT_TRUE(s.hero_ranks.empty());
  EXPECT_TRUE(s.calib.empty());
  EXPECT_TRUE(s.four_card_layout);
  EXPECT_EQ(take_calls(), kShowCalls);
}

TEST_F(OverlayHandleTest, SecondShowBadgesReplacesTheFirst) {
  handle.show_badges("A", true, fixtures::four_card_choice(), guide(""));
  // The second call differs in title, badges, guide and layout, so anything kept from the first
  // would show up.
  const std::vector<BadgeItem> second = {badge("B", "新沃林", ScreenRect{1, 2, 3, 4}, 5)};
  handle.show_badges("B", false, second, std::nullopt);
  const OverlayState s = state();
  EXPECT_EQ(s.badges, second);
  EXPECT_FALSE(s.build.has_value());
  EXPECT_FALSE(s.four_card_layout);
  EXPECT_EQ(s.title, "B");
}

TEST_F(OverlayHandleTest, CalibrationAfterBadgesClearsThemAndKeepsTheLayoutFlag) {
  handle.show_badges("疾风剑豪", true, fixtures::four_card_choice(), guide("tip"));
  take_calls();
  const std::vector<CalibrationFrame> frames = {{"card1", ScreenRect{10, 20, 30, 40}}};
  handle.show_calibration(frames);
  const OverlayState s = state();
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(s.title, "校准模式");
  EXPECT_TRUE(s.badges.empty());
  EXPECT_FALSE(s.build.has_value());
  EXPECT_EQ(s.calib, frames);
  // Calibration has no layout of its own, so the flag set by the badges stays true.
  EXPECT_TRUE(s.four_card_layout);
  EXPECT_EQ(take_calls(), kShowCalls);
}

TEST_F(OverlayHandleTest, ChampSelectClearsCalibrationAndShowsEvenWhenEmpty) {
  handle.show_calibration({{"card1", ScreenRect{10, 20, 30, 40}}});
  take_calls();
  // An empty list still makes the state visible; the painter then draws no panel for it.
  handle.show_champ_select({});
  OverlayState s = state();
  EXPECT_TRUE(s.visible);
  EXPECT_EQ(s.title, "选人阶段");
  EXPECT_TRUE(s.calib.empty());
  EXPECT_TRUE(s.hero_ranks.empty());
  EXPECT_EQ(take_calls(), kShowCalls);

  const std::vector<matcher::HeroRankItem> rows = {rank_row("亚索", 55.0f, 1, true), rank_row("Garen", 49.0f, 2)};
  handle.show_champ_select(rows);
  EXPECT_EQ(state().hero_ranks, rows);
}

TEST_F(OverlayHandleTest, HideClearsContentButKeepsTitleAndLayout) {
  handle.show_badges("疾风剑豪", true, fixtures::four_card_choice(), guide("tip"));
  take_calls();
  handle.hide();
  // Comparing with a default state plus the two kept fields also checks that visibility, badges
  // and guide are reset.
  OverlayState expected;
  expected.title = "疾风剑豪";
  expected.four_card_layout = true;
  EXPECT_EQ(state(), expected);
  EXPECT_EQ(take_calls(), kHideCalls);
}

TEST_F(OverlayHandleTest, WindowCallsComeAfterTheLockIsReleased) {
  handle.show_badges("疾风剑豪", true, fixtures::four_card_choice(), guide("tip"));
  handle.show_calibration({{"card1", ScreenRect{10, 20, 30, 40}}});
  handle.show_champ_select({rank_row("亚索", 55.0f, 1)});
  handle.hide();
  handle.close();
  // Three show operations make two calls each, and hide and close one each: 3 * 2 + 2 = 8.
  EXPECT_EQ(window->calls.size(), 8u);
  EXPECT_FALSE(window->called_under_lock);
}

TEST_F(OverlayHandleTest, UnusableStateIsLeftAloneButWindowCallsStillHappen) {
  handle.show_champ_select({rank_row("亚索", 55.0f, 1)});
  take_calls();
  // From here on content can't be stored, yet the window must still be shown and hidden on
  // request.
  shared->mark_unusable();
  handle.show_badges("疾风剑豪", true, fixtures::four_card_choice(), std::nullopt);
  EXPECT_EQ(take_calls(), kShowCalls);
  handle.hide();
  EXPECT_EQ(take_calls(), kHideCalls);
  EXPECT_FALSE(shared->snapshot().has_value());
}

TEST_F(OverlayHandleTest, CloseOnlyAsksTheWindow) {
  handle.show_champ_select({rank_row("亚索", 55.0f, 1)});
  take_calls();
  handle.close();
  handle.close();
  EXPECT_EQ(take_calls(), (std::vector<std::string>{"close", "close"}));
  EXPECT_TRUE(state().visible);  // content operations after close still change the state
  handle.hide();
  EXPECT_FALSE(state().visible);
}

// Destroying a copy must neither hide nor close the window, because other copies may still be
// using it.
TEST_F(OverlayHandleTest, DroppingTheHandleLeavesTheWindowAlone) {
  { OverlayHandle copy = handle; }
  EXPECT_TRUE(window->calls.empty());
}

// Thread bodies for the start-up hand-shake.
std::shared_ptr<OverlayWindow> g_window;
// The body receives only the state and the sender, so the window comes from g_window, which must
// be set before the spawn.
void sends_window(std::shared_ptr<SharedOverlayState>, base::Sender<WindowReady> ready) { ready.send(g_window); }
void sends_error(std::shared_ptr<SharedOverlayState>, base::Sender<WindowReady> ready) {
  ready.send(base::err("XCreateWindow 失败: 测试"));
}
// Returning destroys the sender unused, which is how the waiting side learns that no window will
// come.
void ends_silently(std::shared_ptr<SharedOverlayState>, base::Sender<WindowReady>) {}

TEST(OverlaySpawn, ReturnsTheWindowTheThreadSends) {
  auto shared = std::make_shared<SharedOverlayState>();
  auto window = std::make_shared<RecordingWindow>(shared);
  g_window = window;
  auto spawned = spawn_with(shared, &sends_window);
  // The window has been received by now, so the thread no longer needs the global.
  g_window.reset();
  ASSERT_TRUE(spawned.ok());
  spawned->show_champ_select({});
  // The call arrives at the very window that the thread sent, not at another one.
  EXPECT_EQ(window->calls, kShowCalls);
  EXPECT_TRUE(shared->snapshot()->visible);
}

TEST(OverlaySpawn, PassesOnTheThreadsErrorOrReportsAnEarlyEnd) {
  auto shared = std::make_shared<SharedOverlayState>();
  auto failed = spawn_with(shared, &sends_error);
  ASSERT_FALSE(failed.ok());
  EXPECT_EQ(failed.error(), "XCreateWindow 失败: 测试");
  auto ended = spawn_with(shared, &ends_silently);
  ASSERT_FALSE(ended.ok());
  EXPECT_EQ(ended.error(), "悬浮窗线程提前退出");
}

// A window whose thread takes a while to wind down after being closed.
std::atomic<bool> g_close_asked{false};
// Written by the overlay thread and read by the test thread, hence atomic.
std::atomic<bool> g_body_ended{false};
class SlowClosingWindow final : public OverlayWindow {
 public:
  void show_no_activate() override {}
  void invalidate() override {}
  void hide() override {}
  void close() override { g_close_asked = true; }
};
// Sends its window at once, so the spawn succeeds, then stays alive until close() is asked for.
void winds_down_slowly(std::shared_ptr<SharedOverlayState>, base::Sender<WindowReady> ready) {
  ready.send(std::shared_ptr<OverlayWindow>(std::make_shared<SlowClosingWindow>()));
  while (!g_close_asked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // This delay makes the test tell the cases apart: a close() that didn't wait would return with
  // g_body_ended still false.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  g_body_ended = true;
}

// Once close returns, the overlay thread no longer runs (it could otherwise
// still paint while the process ends).
TEST(OverlaySpawn, CloseReturnsOnceTheThreadHasEnded) {
  auto spawned = spawn_with(std::make_shared<SharedOverlayState>(), &winds_down_slowly);
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  spawned->close();
  EXPECT_TRUE(g_body_ended);
  spawned->close();  // a second close finds the thread gone and returns at once
}

TEST(OverlaySharedState, OneRecordPerProcess) {
  // Both calls must yield the same pointer, so separate callers work on one record.
  EXPECT_EQ(shared_state(), shared_state());
  EXPECT_NE(shared_state(), nullptr);
}

}  // namespace
}  // namespace overlay
