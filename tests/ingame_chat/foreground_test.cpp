#include <gtest/gtest.h>

#include <string>

#include "ingame_chat/ingame_chat.h"

namespace ingame_chat {
namespace {

TEST(GameTitle, IsAnExactCaseSensitiveSubstring) {
  struct Case {
    std::string title;
    bool game;
  } cases[] = {
      {"League of Legends", true},
      {"League of Legends (TM) Client", true},
      {"[1] League of Legends - 游戏中", true},
      {"league of legends", false},
      {"League of  Legends", false},
      {"League of Legend", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_lol_game_title(c.title), c.game) << c.title;
}

TEST(ClipWindowTitle, KeepsWhatA256UnitBufferReads) {
  const std::string a255(255, 'a');
  const std::string han = "\xE6\xB8\xB8";       // one UTF-16 unit
  const std::string clef = "\xF0\x9D\x84\x9E";  // two UTF-16 units
  struct Case {
    std::string name, raw, clipped;
  } cases[] = {
      {"short", "League of Legends", "League of Legends"},
      {"255 units kept", a255, a255},
      {"256th unit dropped", a255 + "b", a255},
      {"ideographs count one unit each", std::string() + han + han, std::string() + han + han},
      {"a pair is not split", std::string(254, 'a') + clef, std::string(254, 'a')},
      {"a pair that fits", std::string(253, 'a') + clef, std::string(253, 'a') + clef},
      {"invalid bytes become U+FFFD", "ab\xFF" "c", "ab\xEF\xBF\xBD" "c"},
  };
  for (const auto& c : cases) EXPECT_EQ(clip_window_title(c.raw), c.clipped) << c.name;
}

TEST(GameTitle, PhraseBeyondTheBufferDoesNotCount) {
  EXPECT_FALSE(is_lol_game_title(clip_window_title(std::string(250, 'x') + "League of Legends")));
  EXPECT_TRUE(is_lol_game_title(clip_window_title(std::string(238, 'x') + "League of Legends")));
}

}  // namespace
}  // namespace ingame_chat
