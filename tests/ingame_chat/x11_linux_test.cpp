// Foreground detection and typing against real windows on the X screen.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/unicode.h"
#include "ingame_chat/ingame_chat.h"
// Xlib's macros must come after the headers above.
#include "capture/test_window_linux.h"
#include "support/x11_key_reader_linux.h"

namespace ingame_chat {
namespace {

class X11Chat : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
  }
  void TearDown() override {
    if (std::getenv("DISPLAY") == nullptr) return;
    set_active_window(None);
  }

  // What a window manager announces on the root window; None removes it.
  static void set_active_window(Window window) {
    Display* d = XOpenDisplay(nullptr);
    const Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    if (window == None) {
      XDeleteProperty(d, DefaultRootWindow(d), active);
    } else {
      XChangeProperty(d, DefaultRootWindow(d), active, XA_WINDOW, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&window), 1);
    }
    XSync(d, False);
    XCloseDisplay(d);
  }
};

TEST_F(X11Chat, ForegroundFollowsTheInputFocusWithoutAWindowManager) {
  test_x11::TestWindow game(100, 100, 200, 100, "League of Legends (TM) Client");
  test_x11::TestWindow other(400, 100, 200, 100, "league of legends - 攻略");
  game.focus();
  EXPECT_EQ(foreground_window_title(), "League of Legends (TM) Client");
  EXPECT_TRUE(is_lol_game_foreground());
  other.focus();
  EXPECT_FALSE(is_lol_game_foreground());
  EXPECT_EQ(foreground_window_title(), "league of legends - 攻略");
}

TEST_F(X11Chat, FocusOnAnUntitledChildCountsAsItsTopLevelWindow) {
  test_x11::TestWindow game(100, 100, 200, 100, "League of Legends");
  Display* d = game.display();
  const Window child = XCreateSimpleWindow(d, game.window(), 10, 10, 50, 50, 0, 0, 0);
  XMapWindow(d, child);
  XSync(d, False);
  XSetInputFocus(d, child, RevertToParent, CurrentTime);
  XSync(d, False);
  EXPECT_TRUE(is_lol_game_foreground());
  XDestroyWindow(d, child);
  XSync(d, False);
}

TEST_F(X11Chat, TheWindowManagersActiveWindowWinsOverTheFocus) {
  test_x11::TestWindow game(100, 100, 200, 100, "League of Legends");
  test_x11::TestWindow browser(400, 100, 200, 100, "Browser");
  game.focus();
  set_active_window(browser.window());
  EXPECT_FALSE(is_lol_game_foreground());
  set_active_window(game.window());
  EXPECT_TRUE(is_lol_game_foreground());
}

TEST_F(X11Chat, LatinOneWindowNameIsRead) {
  test_x11::TestWindow game(100, 100, 200, 100);
  XStoreName(game.display(), game.window(), "League of Legends \xE9t\xE9");  // "été" in Latin-1
  XSync(game.display(), False);
  game.focus();
  EXPECT_EQ(foreground_window_title(), "League of Legends \xC3\xA9t\xC3\xA9");
}

TEST_F(X11Chat, NoFocusAndAVanishedActiveWindowGiveNoTitle) {
  {
    test_x11::TestWindow gone(100, 100, 50, 50, "League of Legends");
    set_active_window(gone.window());
  }
  EXPECT_EQ(foreground_window_title(), "");  // the X error is trapped, never fatal
  set_active_window(None);
  Display* d = XOpenDisplay(nullptr);
  XSetInputFocus(d, PointerRoot, RevertToPointerRoot, CurrentTime);
  XSync(d, False);
  XCloseDisplay(d);
  EXPECT_FALSE(is_lol_game_foreground());
}

// The whole keyboard mapping, keycode by keycode.
std::vector<KeySym> keyboard_mapping() {
  Display* d = XOpenDisplay(nullptr);
  int min_keycode = 0, max_keycode = 0, per_keycode = 0;
  XDisplayKeycodes(d, &min_keycode, &max_keycode);
  KeySym* map = XGetKeyboardMapping(d, static_cast<KeyCode>(min_keycode), max_keycode - min_keycode + 1,
                                    &per_keycode);
  std::vector<KeySym> syms(map, map + (max_keycode - min_keycode + 1) * per_keycode);
  XFree(map);
  XCloseDisplay(d);
  return syms;
}

TEST_F(X11Chat, TheGameWindowReceivesTheTypedChineseText) {
  const std::vector<KeySym> mapping_before = keyboard_mapping();
  test_x11::TestWindow game(200, 200, 300, 200, "League of Legends");
  game.focus();
  test_x11::KeyReader reader(game);
  const std::vector<std::string> lines = {"[我方均1500] 亚索[A]:新号 50%/2.0", "Hello, World! 𝄞 ok"};
  send_chat_lines(lines);
  // Each line: Enter opens the chat (nothing typed before it), the text, Enter sends it.
  EXPECT_EQ(reader.segments(4), (std::vector<std::string>{"", lines[0], "", lines[1]}));
  // The borrowed keycodes are given back.
  EXPECT_EQ(keyboard_mapping(), mapping_before);
}

TEST_F(X11Chat, NothingIsTypedIntoAnotherWindow) {
  test_x11::TestWindow editor(200, 200, 300, 200, "Editor");
  editor.focus();
  test_x11::KeyReader reader(editor);
  send_chat_lines({"abc"});
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(reader.segments(0).empty());
}

}  // namespace
}  // namespace ingame_chat
