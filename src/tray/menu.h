#pragma once
// The context menu as data: which items a view state shows, and which
// command a chosen item sends. The platform files only turn these rows into
// their toolkit's menu.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tray/command.h"
#include "tray/tray.h"

namespace tray {

struct MenuItem {
  bool separator = false;
  uint32_t id = 0;  // 0 for the two information lines and for separators
  std::string text;
  bool checked = false;
  bool greyed = false;
};

// The menu's item ids.
inline constexpr uint32_t kMenuShowWindow = 1000;
inline constexpr uint32_t kMenuToggleBench = 1001;
inline constexpr uint32_t kMenuToggleBuild = 1002;
inline constexpr uint32_t kMenuToggleCalibrate = 1003;
inline constexpr uint32_t kMenuToggleAutoPanel = 1004;
inline constexpr uint32_t kMenuBandNormal = 2001;
inline constexpr uint32_t kMenuBandCasual = 2002;
inline constexpr uint32_t kMenuBandMid = 2003;
inline constexpr uint32_t kMenuBandHigh = 2004;
inline constexpr uint32_t kMenuUpdateData = 3001;
inline constexpr uint32_t kMenuOpenLog = 3002;
inline constexpr uint32_t kMenuQuit = 9999;

// "中分段", "高分段", "娱乐分段"; "常规全分段" for "normal" and any other value.
std::string band_label(std::string_view band);

// The nineteen rows of the menu, separators included, in order.
std::vector<MenuItem> context_menu_items(const TrayViewState& view);

// The command a chosen id sends; nothing for 0 (a dismissed menu or an
// information line) and for any id the menu does not have.
std::optional<TrayCommand> command_for_menu_id(uint32_t id);

// Hands the command of a chosen id to the worker (see send_to_worker).
void menu_item_chosen(uint32_t id);

// The texts the icon starts with.
inline constexpr const char* kTrayTip = "沃林托维全自动助手（右键菜单）";
inline constexpr const char* kStartBalloonTitle = "沃林托维助手已启动";
inline constexpr const char* kStartBalloonText =
    "全自动后台监测中（零黑框/低内存）。右键右下角托盘图标可切换分段、校准或更新数据。";

// Balloon fields hold at most this many UTF-16 units.
inline constexpr size_t kTipUnits = 127;
inline constexpr size_t kBalloonTitleUnits = 63;
inline constexpr size_t kBalloonTextUnits = 255;

// `text` in UTF-16, cut to at most `max_units` units (a cut may split a
// surrogate pair, as the system's fixed-size fields do).
std::u16string utf16_cut(std::string_view text, size_t max_units);
// The same cut, back in UTF-8; a surrogate half left at the cut is dropped.
std::string utf8_cut_to_utf16_units(std::string_view text, size_t max_units);

}  // namespace tray
