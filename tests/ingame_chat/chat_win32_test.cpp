// The foreground test and typing against real windows.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "capture/test_window_win32.h"
#include "ingame_chat/ingame_chat.h"
#include "platform/wide_text_win32.h"

namespace ingame_chat {
namespace {

using test_win32::TestWindow;

TEST(Win32Foreground, IsTheFrontWindowsTitle) {
  const std::string game_title = "英雄联盟 - League of Legends (TM) Client";
  const std::string guide_title = "league of legends - 攻略";
  TestWindow game(100, 100, 200, 100, game_title);
  TestWindow guide(400, 100, 200, 100, guide_title);

  game.bring_to_front();
  EXPECT_EQ(foreground_window_title(), game_title);
  EXPECT_TRUE(is_lol_game_foreground());

  guide.bring_to_front();
  EXPECT_EQ(foreground_window_title(), guide_title);
  EXPECT_FALSE(is_lol_game_foreground());
}

TEST(Win32Foreground, TitleIsReadThroughA256UnitBuffer) {
  const std::string clef = "\xF0\x9D\x84\x9E";  // two UTF-16 units
  const std::string replacement = "\xEF\xBF\xBD";
  struct Case {
    std::string name, title, read;
    bool game;
  } cases[] = {
      {"the phrase ends on the 255th unit", std::string(238, 'x') + "League of Legends",
       std::string(238, 'x') + "League of Legends", true},
      {"the 256th unit is dropped", std::string(239, 'x') + "League of Legends",
       std::string(239, 'x') + "League of Legend", false},
      {"a pair cut by the limit", std::string(254, 'a') + clef + "League of Legends",
       std::string(254, 'a') + replacement, false},
  };
  TestWindow window(100, 100, 200, 100);
  window.bring_to_front();
  for (const auto& c : cases) {
    SetWindowTextW(window.handle(), platform::widen(c.title).c_str());
    EXPECT_EQ(foreground_window_title(), c.read) << c.name;
    EXPECT_EQ(is_lol_game_foreground(), c.game) << c.name;
  }
}

// Types on a thread of its own while this thread handles the window's messages.
void type_and_wait(const std::vector<std::string>& lines, const std::function<bool()>& received) {
  std::atomic<bool> typed{false};
  std::thread typist([&] {
    send_chat_lines(lines);
    typed = true;
  });
  TestWindow::pump_until([&] { return typed && received(); }, std::chrono::seconds(10));
  typist.join();
  TestWindow::pump_until([] { return false; }, std::chrono::milliseconds(100));
}

TEST(Win32Typing, TheGameWindowReceivesTheTypedChineseText) {
  TestWindow game(200, 200, 300, 200, "League of Legends (TM) Client");
  game.bring_to_front();
  const std::vector<std::string> lines = {"[我方均1500] 亚索[A]:新号 50%/2.0", "Hello, World! 𝄞 ok"};
  type_and_wait(lines, [&] { return game.lines().size() >= 4; });
  // Each line: Enter opens the chat (nothing typed before it), the text, Enter sends it.
  EXPECT_EQ(game.lines(), (std::vector<std::string>{"", lines[0], "", lines[1]}));
  EXPECT_EQ(game.pending(), "");
}

TEST(Win32Typing, NothingIsTypedIntoAnotherWindow) {
  TestWindow editor(200, 200, 300, 200, "Editor");
  editor.bring_to_front();
  type_and_wait({"abc"}, [] { return true; });
  EXPECT_TRUE(editor.lines().empty());
  EXPECT_EQ(editor.pending(), "");
}

}  // namespace
}  // namespace ingame_chat
