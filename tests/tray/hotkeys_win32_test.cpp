// The Windows key reader over the system's asynchronous key state: keys and
// the left button pressed through SendInput, the cursor moved with
// SetCursorPos, and the poller's commands from what it reads.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <functional>
#include <thread>

#include "base/clock.h"
#include "tray/hotkeys.h"

namespace tray {
namespace {

using namespace std::chrono_literals;

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

bool is_extended(WORD key) { return key == VK_PRIOR || key == VK_NEXT || key == VK_HOME; }

void send_key(WORD key, bool down) {
  INPUT input{};
  if (key == VK_LBUTTON) {
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
  } else if (key == VK_RBUTTON) {
    input.type = INPUT_MOUSE;
    input.mi.dwFlags = down ? MOUSEEVENTF_RIGHTDOWN : MOUSEEVENTF_RIGHTUP;
  } else {
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (is_extended(key) ? KEYEVENTF_EXTENDEDKEY : 0);
  }
  ASSERT_EQ(SendInput(1, &input, sizeof input), 1u);
}

struct Key {
  const char* name;
  WORD code;
  bool KeySnapshot::*field;
};

constexpr Key kKeys[] = {
    {"PageUp", VK_PRIOR, &KeySnapshot::page_up}, {"PageDown", VK_NEXT, &KeySnapshot::page_down},
    {"Home", VK_HOME, &KeySnapshot::home},       {"Alt", VK_MENU, &KeySnapshot::alt},
    {"Z", 'Z', &KeySnapshot::z},                 {"Tab", VK_TAB, &KeySnapshot::tab},
    {"left button", VK_LBUTTON, &KeySnapshot::left_button},
};

// The process's real reader; every key is let go again at the end.
class SystemKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = open_key_state_reader();
    ASSERT_TRUE(opened.ok()) << opened.error();
    reader_ = std::move(opened.value());
    auto [sender, receiver] = command_channel();
    receiver_ = std::move(receiver);
    tray_shared()->with([&](TrayShared& shared) { shared.sender = std::move(sender); });
  }
  void TearDown() override {
    for (const Key& key : kKeys) {
      if (reader_ && reader_->read_keys().*key.field) send_key(key.code, false);
    }
    tray_shared()->with([](TrayShared& shared) { shared.sender.reset(); });
  }

  // Presses or lets go and waits until the reader sees it.
  void set(const Key& key, bool down) {
    ASSERT_NO_FATAL_FAILURE(send_key(key.code, down));
    ASSERT_TRUE(wait_until([&] { return reader_->read_keys().*key.field == down; }))
        << key.name << (down ? " never read as down" : " never read as up");
  }
  // Moves the system cursor and waits until the reader sees it there.
  void move_cursor(int x, int y) {
    // A program that ended may have left the cursor confined.
    ClipCursor(nullptr);
    ASSERT_TRUE(SetCursorPos(x, y));
    std::optional<ScreenPoint> at;
    const bool there = wait_until([&] {
      at = reader_->cursor_position();
      return at && at->x == x && at->y == y;
    });
    RECT clip{};
    GetClipCursor(&clip);
    ASSERT_TRUE(there) << "cursor read at " << (at ? std::to_string(at->x) + "," + std::to_string(at->y) : "nothing")
                       << ", confined to " << clip.left << "," << clip.top << " - " << clip.right << "," << clip.bottom;
  }
  const Key& key(const char* name) {
    for (const Key& k : kKeys) {
      if (std::string(k.name) == name) return k;
    }
    throw std::invalid_argument(name);
  }

  std::vector<std::string> commands() {
    std::vector<std::string> names;
    for (;;) {
      auto received = receiver_.try_recv();
      if (!received.has_value()) return names;
      const TrayCommand& command = *received.value;
      std::string name = command_name(command);
      if (auto* chat = command.get_if<TrayCommand::SendTeamChat>()) name += chat->own_team ? "(own)" : "(enemy)";
      if (auto* tab = command.get_if<TrayCommand::TabHeld>()) name += tab->held ? "(true)" : "(false)";
      names.push_back(name);
    }
  }

  std::unique_ptr<KeyStateReader> reader_;
  CommandReceiver receiver_;
};

TEST_F(SystemKeys, EachKeyReadsDownWhilePressedAndUpAfter) {
  for (const Key& k : kKeys) {
    SCOPED_TRACE(k.name);
    const KeySnapshot before = reader_->read_keys();
    EXPECT_FALSE(before.*k.field);
    ASSERT_NO_FATAL_FAILURE(set(k, true));
    // Only that key.
    for (const Key& other : kKeys) {
      if (other.code != k.code) {
        EXPECT_FALSE(reader_->read_keys().*other.field) << other.name;
      }
    }
    ASSERT_NO_FATAL_FAILURE(set(k, false));
  }
}

TEST_F(SystemKeys, CursorPositionIsTheSystemCursor) {
  ASSERT_NO_FATAL_FAILURE(move_cursor(321, 234));
}

TEST_F(SystemKeys, PollerTurnsTheSystemKeyStateIntoCommands) {
  base::ManualClock clock;
  HotkeyPoller poller(*reader_, clock);
  poller.pass();
  EXPECT_TRUE(commands().empty());

  ASSERT_NO_FATAL_FAILURE(set(key("PageUp"), true));
  poller.pass();
  poller.pass();  // still held: nothing more
  ASSERT_NO_FATAL_FAILURE(set(key("PageUp"), false));
  poller.pass();
  ASSERT_NO_FATAL_FAILURE(set(key("PageDown"), true));
  poller.pass();
  ASSERT_NO_FATAL_FAILURE(set(key("PageDown"), false));
  poller.pass();
  EXPECT_EQ(commands(), (std::vector<std::string>{"SendTeamChat(own)", "SendTeamChat(enemy)"}));

  ASSERT_NO_FATAL_FAILURE(set(key("Tab"), true));
  poller.pass();
  ASSERT_NO_FATAL_FAILURE(set(key("Alt"), true));
  poller.pass();
  ASSERT_NO_FATAL_FAILURE(set(key("Alt"), false));
  poller.pass();
  ASSERT_NO_FATAL_FAILURE(set(key("Tab"), false));
  poller.pass();
  EXPECT_EQ(commands(), (std::vector<std::string>{"TabHeld(true)", "TabHeld(false)", "TabHeld(true)",
                                                  "TabHeld(false)"}));

  ASSERT_NO_FATAL_FAILURE(set(key("Z"), true));
  poller.pass();
  ASSERT_NO_FATAL_FAILURE(set(key("Alt"), true));
  poller.pass();  // Alt and Z: the pin toggles
  ASSERT_NO_FATAL_FAILURE(set(key("Home"), true));
  poller.pass();  // still the same pin condition
  ASSERT_NO_FATAL_FAILURE(set(key("Home"), false));
  ASSERT_NO_FATAL_FAILURE(set(key("Alt"), false));
  ASSERT_NO_FATAL_FAILURE(set(key("Z"), false));
  poller.pass();
  EXPECT_EQ(commands(), (std::vector<std::string>{"ToggleHudPin"}));
}

TEST_F(SystemKeys, LeftPressIsRecordedAtTheCursorOnce) {
  base::ManualClock clock;
  HotkeyPoller poller(*reader_, clock);
  ASSERT_NO_FATAL_FAILURE(move_cursor(400, 300));
  poller.pass();
  ASSERT_NO_FATAL_FAILURE(set(key("left button"), true));
  clock.advance(std::chrono::milliseconds(40));
  const base::Instant pressed_at = clock.now();
  poller.pass();
  clock.advance(std::chrono::milliseconds(25));
  poller.pass();  // held: the press stays the one first seen
  ASSERT_NO_FATAL_FAILURE(set(key("left button"), false));
  poller.pass();
  auto click = last_left_click();
  ASSERT_TRUE(click.has_value());
  EXPECT_EQ(click->x, 400);
  EXPECT_EQ(click->y, 300);
  EXPECT_EQ(click->time, pressed_at);
  EXPECT_TRUE(commands().empty());
}

// A left-handed user's swapped buttons: the press that clicks is the right
// button's, and the left one is the context button.
class SwappedButtons : public SystemKeys {
 protected:
  void SetUp() override {
    SystemKeys::SetUp();
    was_swapped_ = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    ASSERT_TRUE(SystemParametersInfoW(SPI_SETMOUSEBUTTONSWAP, TRUE, nullptr, 0));
    ASSERT_TRUE(wait_until([] { return GetSystemMetrics(SM_SWAPBUTTON) != 0; })) << "the swap was not taken";
  }
  void TearDown() override {
    for (WORD button : {WORD(VK_LBUTTON), WORD(VK_RBUTTON)}) {
      if (GetAsyncKeyState(button) < 0) send_key(button, false);
    }
    SystemParametersInfoW(SPI_SETMOUSEBUTTONSWAP, was_swapped_, nullptr, 0);
    SystemKeys::TearDown();
  }
  // Presses or lets go of the physical `button` and waits until the system's key state shows it.
  void press(WORD button, bool down) {
    ASSERT_NO_FATAL_FAILURE(send_key(button, down));
    ASSERT_TRUE(wait_until([&] { return (GetAsyncKeyState(button) < 0) == down; }));
  }
  bool was_swapped_ = false;
};

TEST_F(SwappedButtons, ThePrimaryButtonIsTheRightOneAndItsPressIsRecorded) {
  ASSERT_NO_FATAL_FAILURE(press(VK_LBUTTON, true));
  EXPECT_FALSE(reader_->read_keys().left_button) << "the context button was taken for the primary one";
  ASSERT_NO_FATAL_FAILURE(press(VK_LBUTTON, false));

  base::ManualClock clock;
  HotkeyPoller poller(*reader_, clock);
  ASSERT_NO_FATAL_FAILURE(move_cursor(500, 200));
  poller.pass();
  ASSERT_NO_FATAL_FAILURE(press(VK_RBUTTON, true));
  EXPECT_TRUE(reader_->read_keys().left_button);
  clock.advance(std::chrono::milliseconds(30));
  const base::Instant pressed_at = clock.now();
  poller.pass();
  ASSERT_NO_FATAL_FAILURE(press(VK_RBUTTON, false));
  EXPECT_FALSE(reader_->read_keys().left_button);
  poller.pass();
  auto click = last_left_click();
  ASSERT_TRUE(click.has_value());
  EXPECT_EQ(click->x, 500);
  EXPECT_EQ(click->y, 200);
  EXPECT_EQ(click->time, pressed_at);
}

}  // namespace
}  // namespace tray
