// The hotkey poller on a real X server: keys pressed and the pointer clicked
// through XTest reach the worker's channel and last_left_click.

#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool) would break its templates.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <glib.h>

#include <chrono>
#include <thread>

#include "tray/gtk_thread_linux.h"
#include "tray/hotkeys.h"
#include "tray/tray.h"

namespace tray {
namespace {

using C = TrayCommand;
using namespace std::chrono_literals;
using tray::testing::eventually;

class XInput {
 public:
  XInput() : display_(XOpenDisplay(nullptr)) {}
  ~XInput() {
    if (display_) XCloseDisplay(display_);
  }
  explicit operator bool() const { return display_ != nullptr; }

  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), down ? True : False, CurrentTime);
    XSync(display_, False);
  }
  void move_to(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
  }
  void left_button(bool down) {
    XTestFakeButtonEvent(display_, 1, down ? True : False, CurrentTime);
    XSync(display_, False);
  }

 private:
  Display* display_;
};

std::string describe(const TrayCommand& command) {
  if (auto chat = command.get_if<C::SendTeamChat>()) return chat->own_team ? "chat-own" : "chat-enemy";
  if (auto tab = command.get_if<C::TabHeld>()) return tab->held ? "tab-on" : "tab-off";
  return command_name(command);
}

class X11HotkeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(input_) << "no X display";
    auto [tx, rx] = command_channel();
    receiver_ = std::move(rx);
    tray_shared()->with([&](TrayShared& shared) { shared.sender = std::move(tx); });
    auto started = start_hotkey_poller();
    ASSERT_TRUE(started.ok()) << started.error();
  }
  void TearDown() override {
    tray_shared()->with([](TrayShared& shared) { shared.sender.reset(); });
  }

  // The next command within `wait`, described; "" when none came.
  std::string next(std::chrono::milliseconds wait = 2s) {
    auto got = receiver_.recv_timeout(wait);
    return got.has_value() ? describe(*got.value) : "";
  }

  XInput input_;
  CommandReceiver receiver_;
};

TEST_F(X11HotkeysTest, KeysPressedOnTheServerSendTheirCommands) {
  input_.key(XK_Prior, true);
  EXPECT_EQ(next(), "chat-own");
  std::this_thread::sleep_for(150ms);  // held over several passes: still one
  input_.key(XK_Prior, false);
  EXPECT_EQ(next(150ms), "");
  input_.key(XK_Next, true);
  EXPECT_EQ(next(), "chat-enemy");
  input_.key(XK_Next, false);

  input_.key(XK_Tab, true);
  EXPECT_EQ(next(), "tab-on");
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(next(50ms), "");
  input_.key(XK_Alt_L, true);  // Alt while Tab is held
  EXPECT_EQ(next(), "tab-off");
  input_.key(XK_z, true);  // Alt+Z pins
  EXPECT_EQ(next(), "ToggleHudPin");
  input_.key(XK_z, false);
  input_.key(XK_Alt_L, false);
  EXPECT_EQ(next(), "tab-on");
  input_.key(XK_Tab, false);
  EXPECT_EQ(next(), "tab-off");

  input_.key(XK_Home, true);
  EXPECT_EQ(next(), "ToggleHudPin");
  input_.key(XK_Home, false);
  EXPECT_EQ(next(150ms), "");
}

TEST_F(X11HotkeysTest, ALeftPressIsRecordedWithItsScreenPosition) {
  input_.move_to(1234, 567);
  const auto before = std::chrono::steady_clock::now();
  input_.left_button(true);
  ASSERT_TRUE(eventually([] { return last_left_click().has_value(); }, 2s));
  const auto after = std::chrono::steady_clock::now();
  input_.left_button(false);
  const auto click = *last_left_click();
  EXPECT_EQ(click.x, 1234);
  EXPECT_EQ(click.y, 567);
  EXPECT_GE(click.time, before);
  EXPECT_LE(click.time, after);

  // A second press elsewhere replaces the first.
  std::this_thread::sleep_for(100ms);
  input_.move_to(10, 1070);
  input_.left_button(true);
  ASSERT_TRUE(eventually([] { return last_left_click()->x == 10; }, 2s));
  input_.left_button(false);
  EXPECT_EQ(last_left_click()->y, 1070);
  EXPECT_EQ(next(100ms), "");  // presses send no command
}

TEST(TrayWithoutSessionBus, StartsWithoutTheIconAndKeepsTheHotkeys) {
  // No bus can be reached at this address; nothing in this process used one before.
  g_setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/vorlink-test-bus", TRUE);
  g_setenv("NO_AT_BRIDGE", "1", TRUE);  // the accessibility bridge would look for the bus too
  ASSERT_TRUE(tray::testing::start_gtk_thread());
  auto [tx, rx] = command_channel();
  auto handle = TrayHandle::spawn(TrayViewState{}, tx);
  ASSERT_TRUE(handle.ok()) << handle.error();
  ASSERT_TRUE(handle->notice().has_value());
  EXPECT_EQ(handle->notice()->rfind("没有会话总线，不显示托盘图标: ", 0), 0u) << *handle->notice();
  handle->show_balloon("正在更新数据", "后台正在拉取最新国服沃林大数据...");
  handle->update_state([](TrayViewState& view) { view.updating = true; });

  XInput input;
  ASSERT_TRUE(input);
  input.key(XK_Next, true);
  auto got = rx.recv_timeout(2s);
  input.key(XK_Next, false);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(describe(*got.value), "chat-enemy");
  handle->close();
}

}  // namespace
}  // namespace tray
