// Lockfile candidates keep Chinese folder names intact on every system
// (on Windows a path made from plain bytes would go through the ANSI code page).

#include <gtest/gtest.h>

#include "base/utf8_path.h"
#include "lcu/discovery.h"

namespace {

TEST(LockfileCandidatePaths, ChineseFoldersSurviveAsUtf8) {
  const auto candidates = lcu::lockfile_candidates(std::string("D:/游戏/英雄联盟"), {" E:/WeGameApps/英雄联盟（含经典模式） "},
                                                   {lcu::windows_fixed_lockfile_paths().front()});
  ASSERT_EQ(candidates.size(), 4u);
  EXPECT_EQ(base::path_to_utf8(candidates[0]), base::path_to_utf8(base::path_from_utf8("D:/游戏/英雄联盟") / "lockfile"));
  EXPECT_NE(base::path_to_utf8(candidates[1]).find("英雄联盟（含经典模式）"), std::string::npos);
  EXPECT_EQ(base::path_to_utf8(candidates[3]), "C:\\WeGameApps\\英雄联盟\\LeagueClient\\lockfile");
#ifdef _WIN32
  EXPECT_EQ(candidates[3].wstring(), L"C:\\WeGameApps\\英雄联盟\\LeagueClient\\lockfile");
#endif
}

}  // namespace
