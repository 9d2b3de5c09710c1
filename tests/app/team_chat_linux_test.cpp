// The team-chat command over the real X chat road: the foreground window
// read from the X server, the lines typed into a window titled as the game.

#include <gtest/gtest.h>

#include "app/worker/commands.h"
#include "ingame_chat/ingame_chat.h"
#include "worker_harness.h"
// Xlib's macros must come after the headers above.
#include "support/x11_key_reader_linux.h"

namespace {

using namespace worker_test;
using namespace std::chrono_literals;

TEST(TeamChatOnX, EachRoadAgainstTheRealForegroundWindowAndKeyboard) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "needs an X display";
  Harness h;
  h.real_game_window = app::system_game_window();
  h.start_clean();
  h.state->config.enable_ingame_chat_hotkey = true;
  auto send = [&](bool own_team) {
    app::handle_command(*h.state, TrayCommand{TrayCommand::SendTeamChat{own_team}});
    h.run_jobs();  // the typing job, on this thread
  };

  {
    test_x11::TestWindow editor(200, 200, 300, 200, "记事本 - 草稿");
    editor.focus();
    test_x11::KeyReader reader(editor);
    send(true);
    EXPECT_EQ(h.new_log_lines().back(), "[局内发战绩跳过] 当前前台窗口不是游戏: \"记事本 - 草稿\"");
    EXPECT_TRUE(reader.segments(0).empty()) << "nothing is typed into another window";
  }

  test_x11::TestWindow game(200, 200, 300, 200, "League of Legends (TM) Client");
  game.focus();
  send(false);
  EXPECT_EQ(h.new_log_lines().back(), "[局内发战绩跳过] 当前无战绩数据");

  const auto snapshot = one_against_one("Ezreal");
  h.panel->update_snapshot(snapshot);
  for (const bool own : {true, false}) {
    SCOPED_TRACE(own);
    const auto lines = ingame_chat::format_team_lines(snapshot, own);
    ASSERT_FALSE(lines.empty());
    test_x11::KeyReader reader(game);
    send(own);
    EXPECT_EQ(h.new_log_lines().back().rfind(std::string("[局内发战绩(") + (own ? "PgUp我方" : "PgDn敌方") + ")] [\"", 0),
              0u)
        << h.new_log_lines().back();
    // Each line: Enter opens the chat, the text, Enter sends it.
    std::vector<std::string> expected;
    for (const auto& line : lines) {
      expected.push_back("");
      expected.push_back(line);
    }
    EXPECT_EQ(reader.segments(expected.size(), 30s), expected);
  }
}

}  // namespace
