#include "web_panel/state.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "base/json_writer.h"
#include "matcher/database.h"
#include "support/app_status.h"
#include "web_panel/handle.h"

namespace web_panel {
namespace {

TEST(RecentLogs, KeepsTheNewestThirtyInArrivalOrder) {
  AppStatusDto status;
  for (int i = 1; i <= 30; ++i) append_recent_log(status, std::to_string(i));
  EXPECT_EQ(status.recent_logs.size(), 30u);
  EXPECT_EQ(status.recent_logs.front(), "1");
  append_recent_log(status, "31");
  ASSERT_EQ(status.recent_logs.size(), 30u);
  EXPECT_EQ(status.recent_logs.front(), "2");
  EXPECT_EQ(status.recent_logs.back(), "31");

  // A status handed over with too many lines is trimmed by the next line.
  status.recent_logs.assign(40, "old");
  append_recent_log(status, "new");
  ASSERT_EQ(status.recent_logs.size(), 30u);
  EXPECT_EQ(status.recent_logs.back(), "new");
}

TEST(StatusJson, WritesTheTwentySixKeysInOrder) {
  const AppStatusDto s = test_support::full_status();  // its values: support/app_status.h
  base::JsonWriter out;
  write_json(out, s);
  EXPECT_EQ(out.str(),
            R"J({"status_text":"选人阶段 \"A\"","app_version":"1.0.1","patch":"15.9","band":"high",)J"
            R"J("show_bench":true,"show_build":false,"hud_scale":1.0,"auto_open_panel":true,)J"
            R"J("enable_chat_hotkey":false,"auto_bench_swap":true,"bench_wishlist_ids":[17,-1],)J"
            R"J("bench_champions":[{"id":103,"name":"阿狸","win_rate":52.3,"owned":true},)J"
            R"J({"id":9999,"name":"#9999","win_rate":0.0,"owned":false}],"calibrate_on":false,)J"
            R"J("updating":true,"update_available":false,"latest_version":"1.0.2","update_notes":"修复\n问题",)J"
            R"J("update_url":"https://example.invalid/r","update_downloading":false,"update_message":"",)J"
            R"J("screen_info":"2560x1440","ocr_ready":true,"lcu_status":"LCU已连接 (端口 1234)",)J"
            R"J("current_champion":"阿狸","picked_augments":["量子计算"],"recent_logs":["[1] a","[2] bad )J"
            "\xEF\xBF\xBD"
            R"J( byte"]})J");

  const auto keys = nlohmann::ordered_json::parse(out.str());
  EXPECT_EQ(keys.size(), 26u);
  EXPECT_EQ(keys.begin().key(), "status_text");
  EXPECT_EQ((--keys.end()).key(), "recent_logs");
}

TEST(StatusJson, HudScaleKeepsItsShortestForm) {
  struct Case {
    float scale;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{1.0f, "1.0"}, {0.85f, "0.85"}, {1.15f, "1.15"}, {0.7f, "0.7"}}) {
    base::Synchronized<AppStatusDto> cell;
    cell.with_lock([&](AppStatusDto& status) { status.hud_scale = c.scale; });
    EXPECT_NE(status_body(cell).find("\"hud_scale\":" + c.text + ","), std::string::npos) << c.text;
  }
}

TEST(PanelHandle, CellsBehaveWithoutAServer) {
  PanelCells cells = PanelCells::create(AppStatusDto{}, nullptr);
  WebPanelHandle handle(cells, std::nullopt);

  EXPECT_EQ(hud_body(*cells.hero_guide), "null");
  EXPECT_TRUE(match_body(*cells.snapshot).ends_with(R"("blue_team":[],"red_team":[]})"));

  handle.update_status([](AppStatusDto& s) { s.lcu_status = "检测客户端中..."; });
  EXPECT_EQ(cells.status->with_lock([](const AppStatusDto& s) { return s.lcu_status; }), "检测客户端中...");

  EXPECT_FALSE(handle.take_refresh_request());
  cells.refresh_requested->with_lock([](bool& requested) { requested = true; });
  EXPECT_TRUE(handle.take_refresh_request());
  EXPECT_FALSE(handle.take_refresh_request());

  // A connection keeps the database it was accepted with; new ones see the swap.
  auto first = std::make_shared<matcher::AugmentDatabase>();
  first->patch = "15.1";
  handle.update_db(first);
  auto held = cells.db->copy();
  auto second = std::make_shared<matcher::AugmentDatabase>();
  second->patch = "15.2";
  handle.update_db(second);
  first.reset();
  EXPECT_EQ(held->patch, "15.1");
  EXPECT_EQ(cells.db->copy()->patch, "15.2");
}

}  // namespace
}  // namespace web_panel
