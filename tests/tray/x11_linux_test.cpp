// The hotkeys on a real X server: keys pressed and the pointer clicked
// through XTest reach the worker's channel and last_left_click, through the
// raw key events and through the poller that stands in where the server has
// no XInput 2.

#include <gtest/gtest.h>
// After GoogleTest: Xlib's macros (None, Bool) would break its templates.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <glib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "tray/gtk_thread_linux.h"
#include "tray/hotkeys.h"
#include "tray/key_state_linux.h"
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
  Display* display() const { return display_; }

  void key(KeySym sym, bool down) {
    XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), down ? True : False, CurrentTime);
    XSync(display_, False);
  }
  void move_to(int x, int y) {
    XTestFakeMotionEvent(display_, DefaultScreen(display_), x, y, CurrentTime);
    XSync(display_, False);
  }
  void left_button(bool down) { button(1, down); }
  void button(unsigned int number, bool down) {
    XTestFakeButtonEvent(display_, number, down ? True : False, CurrentTime);
    XSync(display_, False);
  }
  void tap(KeySym sym) {
    key(sym, true);
    key(sym, false);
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

// One reader of the platform's, run on a thread of the test's own from
// setUp to tearDown: on its events when it has them, otherwise polling until
// told to stop.
class X11ReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(input_) << "no X display";
    auto [tx, rx] = command_channel();
    receiver_ = std::move(rx);
    tray_shared()->with([&](TrayShared& shared) { shared.sender = std::move(tx); });
  }
  void TearDown() override {
    if (reader_ && reader_->events()) reader_->events()->stop();
    stop_polling_ = true;
    if (thread_.joinable()) thread_.join();
    tray_shared()->with([](TrayShared& shared) { shared.sender.reset(); });
    // Nothing stays held for the next test.
    for (KeySym sym : {XK_Tab, XK_Alt_L, XK_z, XK_Home, XK_Prior, XK_Next}) input_.key(sym, false);
  }

  void start(bool pretend_no_xinput2) {
    auto opened = open_x11_key_state_reader(pretend_no_xinput2);
    ASSERT_TRUE(opened.ok()) << opened.error();
    reader_ = std::move(opened.value());
    if (KeyEventSource* events = reader_->events()) {
      thread_ = std::thread([this, events] { run_hotkey_events(*reader_, *events, base::system_clock()); });
      return;
    }
    thread_ = std::thread([this] {
      StoppableSleeper sleeper(stop_polling_);
      try {
        run_hotkey_poller(*reader_, base::system_clock(), sleeper);
      } catch (const StoppableSleeper::Stopped&) {
      }
    });
  }

  std::string next(std::chrono::milliseconds wait = 2s) {
    auto got = receiver_.recv_timeout(wait);
    return got.has_value() ? describe(*got.value) : "";
  }

  // Every edge, in order, as the worker sees them.
  void expect_every_edge() {
    input_.key(XK_Prior, true);
    EXPECT_EQ(next(), "chat-own");
    input_.key(XK_Prior, false);
    input_.key(XK_Next, true);
    EXPECT_EQ(next(), "chat-enemy");
    input_.key(XK_Next, false);

    input_.key(XK_Tab, true);
    EXPECT_EQ(next(), "tab-on");
    input_.key(XK_Alt_L, true);
    EXPECT_EQ(next(), "tab-off");
    input_.key(XK_z, true);
    EXPECT_EQ(next(), "ToggleHudPin");
    input_.key(XK_z, false);
    input_.key(XK_Alt_L, false);
    EXPECT_EQ(next(), "tab-on");
    input_.key(XK_Tab, false);
    EXPECT_EQ(next(), "tab-off");
    input_.key(XK_Home, true);
    EXPECT_EQ(next(), "ToggleHudPin");
    input_.key(XK_Home, false);

    input_.move_to(321, 654);
    input_.left_button(true);
    ASSERT_TRUE(eventually([] { return last_left_click() && last_left_click()->x == 321; }, 2s));
    input_.left_button(false);
    EXPECT_EQ(last_left_click()->y, 654);
    EXPECT_EQ(next(100ms), "");
  }

  class StoppableSleeper final : public base::Sleeper {
   public:
    struct Stopped {};
    explicit StoppableSleeper(const std::atomic<bool>& stop) : stop_(stop) {}
    void sleep_for(base::Millis duration) override {
      if (stop_) throw Stopped{};
      std::this_thread::sleep_for(duration);
    }

   private:
    const std::atomic<bool>& stop_;
  };

  XInput input_;
  CommandReceiver receiver_;
  std::unique_ptr<KeyStateReader> reader_;
  std::atomic<bool> stop_polling_{false};
  std::thread thread_;
};

TEST_F(X11ReaderTest, RawEventsGiveEveryEdge) {
  start(false);
  ASSERT_NE(reader_->events(), nullptr) << "Xvfb has XInput 2: the reader follows its events";
  EXPECT_FALSE(reader_->notice().has_value());
  expect_every_edge();
}

TEST_F(X11ReaderTest, ATabHeldAcrossTheStartIsSeen) {
  input_.key(XK_Tab, true);
  start(false);
  EXPECT_EQ(next(), "tab-on");
  input_.key(XK_Tab, false);
  EXPECT_EQ(next(), "tab-off");
  EXPECT_EQ(next(150ms), "");
}

TEST_F(X11ReaderTest, OtherKeysAndButtonsSendNothingAndRecordNoClick) {
  start(false);
  input_.move_to(700, 10);
  input_.left_button(true);
  ASSERT_TRUE(eventually([] { return last_left_click() && last_left_click()->x == 700; }, 2s));
  input_.left_button(false);
  const auto first = *last_left_click();

  input_.tap(XK_a);
  input_.tap(XK_Shift_L);
  input_.tap(XK_Return);
  input_.move_to(20, 30);
  for (unsigned int button : {2u, 3u, 4u, 5u}) {
    input_.button(button, true);
    input_.button(button, false);
  }
  input_.tap(XK_Next);  // a key that counts, after the rest: all of it was read
  EXPECT_EQ(next(), "chat-enemy");
  EXPECT_EQ(last_left_click()->x, first.x);
  EXPECT_EQ(last_left_click()->time, first.time);
}

TEST_F(X11ReaderTest, ALeftHandedPointerClicksWithItsPrimaryButton) {
  start(false);
  unsigned char map[32];
  const int count = XGetPointerMapping(input_.display(), map, 32);
  ASSERT_GE(count, 3);
  std::swap(map[0], map[2]);  // physical button 3 is now button 1
  ASSERT_EQ(XSetPointerMapping(input_.display(), map, count), MappingSuccess);
  XSync(input_.display(), False);

  input_.move_to(333, 444);
  input_.button(3, true);
  input_.button(3, false);
  ASSERT_TRUE(eventually([] { return last_left_click() && last_left_click()->x == 333; }, 2s));
  EXPECT_EQ(last_left_click()->y, 444);

  input_.move_to(111, 222);
  input_.button(1, true);  // the physical left button: the secondary one now
  input_.button(1, false);
  input_.tap(XK_Next);  // read after the press
  EXPECT_EQ(next(), "chat-enemy");
  EXPECT_EQ(last_left_click()->x, 333);
}

TEST_F(X11ReaderTest, WithoutXInput2TheReaderPollsAndSaysSo) {
  input_.key(XK_Tab, true);
  start(true);
  EXPECT_EQ(reader_->events(), nullptr);
  ASSERT_TRUE(reader_->notice().has_value());
  EXPECT_EQ(*reader_->notice(), "X 服务器不支持 XInput 2，热键改为每 25 毫秒轮询一次");
  EXPECT_EQ(next(), "tab-on");  // held across the start here too
  input_.key(XK_Tab, false);
  EXPECT_EQ(next(), "tab-off");
  expect_every_edge();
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
