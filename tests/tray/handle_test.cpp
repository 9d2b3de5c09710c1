/*
 * Checks the tray handle and the process-wide state behind it, with a fake icon in place of a real
 * one. spawn_with stores the view and the command sender in the shared state, runs a starter
 * function and turns the starter's reply into a handle or an error. The starters below play the
 * possible outcomes, from a working icon to a thread that ends without a word. Since the shared
 * state outlives each test, the fixture resets it afterwards, and the poisoning check runs in a
 * child process.
 */
#include <gtest/gtest.h>

#include <thread>

#include "tray/tray.h"

namespace tray {
namespace {

using C = TrayCommand;

// Records what the handle passes on to the icon. A balloon is kept as title and text joined by a
// bar, so one string comparison covers both.
struct FakeIcon final : TrayIcon {
  std::vector<std::string> balloons;
  int view_changes = 0;
  int closes = 0;
  void show_balloon(const std::string& title, const std::string& text) override {
    balloons.push_back(title + "|" + text);
  }
  void view_changed() override { ++view_changes; }
  void close() override { ++closes; }
};

// The starters are plain functions that receive only the reply sender, so they reach the current
// test's icon through this global.
std::shared_ptr<FakeIcon> g_icon;

bool answers_icon(base::Sender<TrayReply> reply) {
  // Answers from a thread of its own, as the tray thread does.
  std::thread([reply = std::move(reply)] { reply.send(TrayStarted{g_icon, std::nullopt}); }).detach();
  return true;
}
bool answers_icon_with_notice(base::Sender<TrayReply> reply) {
  // The reply is sent before the starter returns, so the channel has to hold it until the caller
  // starts to wait.
  reply.send(TrayStarted{g_icon, std::string("没有会话总线")});
  return true;
}
bool answers_error(base::Sender<TrayReply> reply) {
  reply.send(base::err("创建托盘图标失败"));
  return true;
}
bool ends_without_answer(base::Sender<TrayReply> reply) {
  // The lambda owns the sender and does nothing with it. When the thread ends the sender is
  // destroyed unused, and the waiting side must notice that instead of blocking for good.
  std::thread([reply = std::move(reply)] {}).detach();
  return true;
}
bool cannot_start(base::Sender<TrayReply>) { return false; }

TrayViewState worker_view() {
  TrayViewState view;
  view.status_text = "待机中（等待选人或对局）";
  view.patch = "15.3";
  view.band = "high";
  view.auto_open_panel = true;
  return view;
}

// Poisons the process's shared state and checks what still works.
bool poisoned_tray_behaves() {
  auto [first_tx, first_rx] = command_channel();
  // A working sender is stored before the poisoning, so the refusal to send further down cannot
  // come from a missing one.
  tray_shared()->with([&](TrayShared& shared) { shared.sender = first_tx; });
  try {
    // The exception leaves the callback while the lock is held, which is what marks the state as
    // poisoned.
    tray_shared()->with([](TrayShared&) { throw std::runtime_error("panic while holding the lock"); });
  } catch (const std::runtime_error&) {
  }
  bool fine = tray_shared()->poisoned();
  auto [tx, rx] = command_channel();
  auto handle = spawn_with(worker_view(), tx, &answers_icon_with_notice);
  fine = fine && handle.ok();                                // the icon starts all the same
  fine = fine && !send_to_worker(C::ShowWindow{});           // commands are off
  // Neither the sender stored earlier nor the one given to spawn_with delivered the command.
  fine = fine && !first_rx.try_recv().has_value() && !rx.try_recv().has_value();
  bool ran = false;
  handle->update_state([&](TrayViewState&) { ran = true; });  // skipped
  fine = fine && !ran;
  handle->show_balloon("标题", "正文");  // balloons keep working
  fine = fine && g_icon->balloons.size() == 1;
  return fine;
}

class TrayHandleTest : public ::testing::Test {
 protected:
  void SetUp() override { g_icon = std::make_shared<FakeIcon>(); }
  // Puts the sender and the view back to their defaults, which the test of the state before any
  // spawn relies on.
  void TearDown() override {
    tray_shared()->with([](TrayShared& shared) { shared = TrayShared{}; });
    g_icon.reset();
  }
  // Copies the view out under the lock, so the checks run without holding it.
  static TrayViewState stored_view() {
    TrayViewState view;
    tray_shared()->with([&](TrayShared& shared) { view = shared.view; });
    return view;
  }
};

TEST_F(TrayHandleTest, BeforeSpawnTheSharedStateHoldsTheDefaults) {
  tray_shared()->with([](TrayShared& shared) {
    EXPECT_FALSE(shared.sender.has_value());
    EXPECT_EQ(shared.view.status_text, "待机中（等待进入选人或对局）");
    EXPECT_EQ(shared.view.patch, "16.24");
    EXPECT_EQ(shared.view.band, "normal");
    EXPECT_TRUE(shared.view.show_bench);
    EXPECT_TRUE(shared.view.show_build);
    EXPECT_FALSE(shared.view.auto_open_panel || shared.view.calibrate || shared.view.updating);
  });
  EXPECT_EQ(tray_shared(), tray_shared());
  EXPECT_FALSE(send_to_worker(C::ShowWindow{}));
}

TEST_F(TrayHandleTest, SpawnStoresTheViewAndTheSenderThenWaitsForTheIcon) {
  // An older sender is in place first, so the test can show that a later spawn takes over the
  // commands.
  auto [old_tx, old_rx] = command_channel();
  tray_shared()->with([&](TrayShared& shared) { shared.sender = old_tx; });
  auto [tx, rx] = command_channel();
  auto handle = spawn_with(worker_view(), tx, &answers_icon);
  ASSERT_TRUE(handle.ok()) << handle.error();
  EXPECT_FALSE(handle->notice().has_value());
  EXPECT_EQ(stored_view().status_text, "待机中（等待选人或对局）");
  EXPECT_EQ(stored_view().band, "high");

  // The new sender replaced the old one.
  EXPECT_TRUE(send_to_worker(C::Quit{}));
  EXPECT_TRUE(rx.try_recv().value->is<C::Quit>());
  EXPECT_FALSE(old_rx.try_recv().has_value());

  handle->show_balloon("正在切换分段", "后台正在同步 [mid] 最新大数据...");
  EXPECT_EQ(g_icon->balloons, std::vector<std::string>{"正在切换分段|后台正在同步 [mid] 最新大数据..."});
  handle->close();
  EXPECT_EQ(g_icon->closes, 1);
}

TEST_F(TrayHandleTest, UpdateStateChangesTheProcessWideViewAndTellsTheIcon) {
  auto [tx, rx] = command_channel();
  auto handle = spawn_with(worker_view(), tx, &answers_icon);
  ASSERT_TRUE(handle.ok());
  handle->update_state([](TrayViewState& view) { view.updating = true; });
  handle->update_state([](TrayViewState& view) {
    view.patch = "15.4";
    view.band = "casual";
  });
  EXPECT_TRUE(stored_view().updating);
  EXPECT_EQ(stored_view().patch, "15.4");
  EXPECT_EQ(stored_view().band, "casual");
  // The count follows the calls and not the fields: the second update wrote two fields but told
  // the icon once.
  EXPECT_EQ(g_icon->view_changes, 2);

  // Another handle sees the same state: it is the process's, not the handle's.
  TrayHandle other(nullptr);
  other.update_state([](TrayViewState& view) { view.status_text = "待机中"; });
  EXPECT_EQ(stored_view().status_text, "待机中");
}

TEST_F(TrayHandleTest, NoticeAndErrorsOfTheStartReachTheCaller) {
  struct Case {
    TrayStarter starter;
    bool ok;
    const char* text;  // the notice, or the error
  };
  // The last two rows expect the same text: a starter that returns false and one whose thread
  // drops the reply look alike to the caller.
  const Case cases[] = {
      {&answers_icon_with_notice, true, "没有会话总线"},
      {&answers_error, false, "创建托盘图标失败"},
      {&ends_without_answer, false, "托盘线程异常退出"},
      {&cannot_start, false, "托盘线程异常退出"},
  };
  for (const auto& c : cases) {
    auto [tx, rx] = command_channel();
    auto handle = spawn_with(worker_view(), tx, c.starter);
    ASSERT_EQ(handle.ok(), c.ok) << c.text;
    if (c.ok) {
      ASSERT_TRUE(handle->notice().has_value());
      EXPECT_EQ(*handle->notice(), c.text);
    } else {
      EXPECT_EQ(handle.error(), c.text);
    }
  }
}

// The child turns the boolean into its exit code, 0 when every check held, and the parent looks
// only at that code.
TEST_F(TrayHandleTest, APoisonedLockMakesTheTrayInertButAlive) {
  // Poisoning lasts for the process: check it in a child of its own.
  EXPECT_EXIT(std::exit(poisoned_tray_behaves() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tray
