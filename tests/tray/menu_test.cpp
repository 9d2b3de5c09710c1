#include "tray/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tray {
namespace {

using C = TrayCommand;

// One row as "id|text|checked|greyed", "---" for a separator.
std::vector<std::string> rows(const TrayViewState& view) {
  std::vector<std::string> out;
  for (const auto& item : context_menu_items(view)) {
    if (item.separator) {
      EXPECT_EQ(item.id, 0u);
      out.push_back("---");
    } else {
      out.push_back(std::to_string(item.id) + "|" + item.text + "|" + (item.checked ? "x" : "") + "|" +
                    (item.greyed ? "grey" : ""));
    }
  }
  return out;
}

TEST(TrayMenu, DefaultViewListsEveryItemInOrder) {
  const std::vector<std::string> expected = {
      "0|状态: 待机中（等待进入选人或对局）||grey",
      "0|数据: v16.24 (常规全分段)||grey",
      "---",
      "1000|显示软件主窗口（实时对局/设置）||",
      "1004|进入对局自动弹出战绩面板||",
      "---",
      "1001|选人阶段备战席胜率榜|x|",
      "1002|出装 / 召唤师技能 / 敌方阵容提示|x|",
      "1003|坐标校准红框（预览识别区域）||",
      "---",
      "2001|切换分段: 常规全分段|x|",
      "2002|切换分段: 娱乐分段||",
      "2003|切换分段: 中分段||",
      "2004|切换分段: 高分段||",
      "---",
      "3001|立即更新最新国服大数据||",
      "3002|打开运行日志 (helper.log)||",
      "---",
      "9999|退出助手||",
  };
  EXPECT_EQ(rows(TrayViewState{}), expected);
}

TEST(TrayMenu, ViewStateSetsTextsChecksAndGreying) {
  TrayViewState view;
  view.status_text = "选人阶段";
  view.patch = "25.S1.3";
  view.band = "mid";
  view.show_bench = false;
  view.show_build = false;
  view.auto_open_panel = true;
  view.calibrate = true;
  view.updating = true;
  const auto got = rows(view);
  ASSERT_EQ(got.size(), 19u);
  EXPECT_EQ(got[0], "0|状态: 选人阶段||grey");
  EXPECT_EQ(got[1], "0|数据: v25.S1.3 (中分段)||grey");
  EXPECT_EQ(got[4], "1004|进入对局自动弹出战绩面板|x|");
  EXPECT_EQ(got[6], "1001|选人阶段备战席胜率榜||");
  EXPECT_EQ(got[7], "1002|出装 / 召唤师技能 / 敌方阵容提示||");
  EXPECT_EQ(got[8], "1003|坐标校准红框（预览识别区域）|x|");
  // While an update runs, the bands and the update item are greyed; the mark stays.
  EXPECT_EQ(got[10], "2001|切换分段: 常规全分段||grey");
  EXPECT_EQ(got[11], "2002|切换分段: 娱乐分段||grey");
  EXPECT_EQ(got[12], "2003|切换分段: 中分段|x|grey");
  EXPECT_EQ(got[13], "2004|切换分段: 高分段||grey");
  EXPECT_EQ(got[15], "3001|正在后台同步最新大数据...||grey");
  EXPECT_EQ(got[16], "3002|打开运行日志 (helper.log)||");
  EXPECT_EQ(got[18], "9999|退出助手||");
}

TEST(TrayMenu, BandLabelAndMarks) {
  struct Case {
    const char* band;
    const char* label;
    int marked_row;  // -1: none of the four
  };
  const Case cases[] = {
      {"normal", "常规全分段", 10}, {"casual", "娱乐分段", 11}, {"mid", "中分段", 12},
      {"high", "高分段", 13},       {"emerald", "常规全分段", -1}, {"", "常规全分段", -1},
      {"HIGH", "常规全分段", -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(band_label(c.band), c.label) << c.band;
    TrayViewState view;
    view.band = c.band;
    const auto items = context_menu_items(view);
    EXPECT_EQ(items[1].text, std::string("数据: v16.24 (") + c.label + ")") << c.band;
    for (int row = 10; row <= 13; ++row) EXPECT_EQ(items[row].checked, row == c.marked_row) << c.band << " " << row;
  }
}

TEST(TrayMenu, ChosenIdsMapToTheirCommands) {
  struct Case {
    uint32_t id;
    uint8_t tag;
    const char* band;
  };
  const Case cases[] = {
      {1000, 0, nullptr},  {1001, 2, nullptr},     {1002, 3, nullptr},  {1003, 16, nullptr},
      {1004, 5, nullptr},  {2001, 18, "normal"},   {2002, 18, "casual"}, {2003, 18, "mid"},
      {2004, 18, "high"},  {3001, 19, nullptr},    {3002, 22, nullptr},  {9999, 23, nullptr},
  };
  for (const auto& c : cases) {
    auto command = command_for_menu_id(c.id);
    ASSERT_TRUE(command.has_value()) << c.id;
    EXPECT_EQ(command->tag(), c.tag) << c.id;
    if (c.band) {
      EXPECT_EQ(command->get_if<C::SetBand>()->band, c.band);
    }
  }
  for (uint32_t id : {0u, 1u, 999u, 1005u, 2000u, 2005u, 3000u, 3003u, 9998u, 10000u}) {
    EXPECT_FALSE(command_for_menu_id(id).has_value()) << id;
  }
  // Every text row of the menu maps to a command, except the two information lines.
  for (const auto& item : context_menu_items(TrayViewState{})) {
    if (!item.separator) {
      EXPECT_EQ(command_for_menu_id(item.id).has_value(), item.id != 0) << item.text;
    }
  }
}

TEST(TrayMenu, ChoosingSendsThroughTheSharedSender) {
  auto [sender, receiver] = command_channel();
  tray_shared()->with([&](TrayShared& shared) { shared.sender = sender; });
  menu_item_chosen(2004);
  menu_item_chosen(0);  // a dismissed menu or an information line
  menu_item_chosen(1000);
  auto first = receiver.try_recv();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first.value->get_if<C::SetBand>()->band, "high");
  auto second = receiver.try_recv();
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second.value->is<C::ShowWindow>());
  EXPECT_FALSE(receiver.try_recv().has_value());
  tray_shared()->with([](TrayShared& shared) { shared.sender.reset(); });
}

TEST(TrayMenu, BalloonFieldsAreCutInUtf16Units) {
  // 70 characters: 63 units are kept.
  std::string title;
  for (int i = 0; i < 70; ++i) title += "段";
  EXPECT_EQ(utf16_cut(title, kBalloonTitleUnits).size(), 63u);
  const std::string cut = utf8_cut_to_utf16_units(title, kBalloonTitleUnits);
  EXPECT_EQ(cut.size(), 63u * 3);
  EXPECT_EQ(cut, title.substr(0, 63 * 3));

  // A cut between the halves of a surrogate pair keeps the first half in
  // UTF-16 (as the system's field would) and drops it in UTF-8.
  const std::string emoji = "\xF0\x9F\x98\x80";  // U+1F600
  const std::string text = std::string(62, 'a') + emoji + "b";
  const std::u16string units = utf16_cut(text, 63);
  ASSERT_EQ(units.size(), 63u);
  EXPECT_EQ(units[62], u'\xD83D');
  EXPECT_EQ(utf8_cut_to_utf16_units(text, 63), std::string(62, 'a'));
  EXPECT_EQ(utf8_cut_to_utf16_units(text, 64), std::string(62, 'a') + emoji);
  EXPECT_EQ(utf8_cut_to_utf16_units("短", 63), "短");
  EXPECT_EQ(utf8_cut_to_utf16_units(kTrayTip, kTipUnits), kTrayTip);
}

}  // namespace
}  // namespace tray
