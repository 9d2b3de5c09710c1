/*
 * Turns a view state into menu rows, a chosen id into a command, and UTF-8 text into pieces that
 * fit UTF-16 size limits. One band table feeds the labels, the band rows and the id lookup, so
 * these agree with each other. Nothing is kept between calls: the view comes in as an argument,
 * and a chosen id goes through the lookup straight to the worker.
 */
#include "tray/menu.h"

#include <array>

#include "base/unicode.h"

namespace tray {

namespace {

struct BandRow {
  uint32_t id;
  const char* band;
  const char* label;
};

// Table order is menu order, and the first row doubles as the fallback label for an unknown band.
constexpr std::array<BandRow, 4> kBands = {{
    {kMenuBandNormal, "normal", "常规全分段"},
    {kMenuBandCasual, "casual", "娱乐分段"},
    {kMenuBandMid, "mid", "中分段"},
    {kMenuBandHigh, "high", "高分段"},
}};

MenuItem text_item(uint32_t id, std::string text, bool checked = false, bool greyed = false) {
  return MenuItem{false, id, std::move(text), checked, greyed};
}

MenuItem separator() { return MenuItem{true, 0, {}, false, false}; }

}  // namespace

std::string band_label(std::string_view band) {
  for (const auto& row : kBands) {
    if (band == row.band) return row.label;
  }
  return kBands[0].label;
}

// The number and order of rows must not depend on the view: the Linux icon builds its widgets once
// and later matches them to a new list by index. Only texts, check marks and greying may vary.
std::vector<MenuItem> context_menu_items(const TrayViewState& view) {
  std::vector<MenuItem> items;
  items.reserve(19);
  items.push_back(text_item(0, "状态: " + view.status_text, false, true));
  items.push_back(text_item(0, "数据: v" + view.patch + " (" + band_label(view.band) + ")", false, true));
  items.push_back(separator());
  items.push_back(text_item(kMenuShowWindow, "显示软件主窗口（实时对局/设置）"));
  items.push_back(text_item(kMenuToggleAutoPanel, "进入对局自动弹出战绩面板", view.auto_open_panel));
  items.push_back(separator());
  items.push_back(text_item(kMenuToggleBench, "选人阶段备战席胜率榜", view.show_bench));
  items.push_back(text_item(kMenuToggleBuild, "出装 / 召唤师技能 / 敌方阵容提示", view.show_build));
  items.push_back(text_item(kMenuToggleCalibrate, "坐标校准红框（预览识别区域）", view.calibrate));
  items.push_back(separator());
  for (const auto& row : kBands) {
    // An unknown band checks none of these rows, although the information line above then shows
    // the fallback label. All four are greyed while an update runs.
    items.push_back(text_item(row.id, std::string("切换分段: ") + row.label, view.band == row.band, view.updating));
  }
  items.push_back(separator());
  items.push_back(text_item(kMenuUpdateData, view.updating ? "正在后台同步最新大数据..." : "立即更新最新国服大数据", false,
                            view.updating));
  items.push_back(text_item(kMenuOpenLog, "打开运行日志 (helper.log)"));
  items.push_back(separator());
  items.push_back(text_item(kMenuQuit, "退出助手"));
  return items;
}

std::optional<TrayCommand> command_for_menu_id(uint32_t id) {
  using C = TrayCommand;
  switch (id) {
    case kMenuShowWindow: return C::ShowWindow{};
    case kMenuToggleBench: return C::ToggleBench{};
    case kMenuToggleBuild: return C::ToggleBuild{};
    case kMenuToggleCalibrate: return C::ToggleCalibrate{};
    case kMenuToggleAutoPanel: return C::ToggleAutoPanel{};
    case kMenuUpdateData: return C::UpdateData{};
    case kMenuOpenLog: return C::OpenLog{};
    case kMenuQuit: return C::Quit{};
    default: break;
  }
  for (const auto& row : kBands) {
    if (id == row.id) return C::SetBand{row.band};
  }
  return std::nullopt;
}

void menu_item_chosen(uint32_t id) {
  // A dismissed Windows popup arrives here as id 0, which has no command, so nothing is sent.
  if (auto command = command_for_menu_id(id)) send_to_worker(std::move(*command));
}

std::u16string utf16_cut(std::string_view text, size_t max_units) {
  std::u16string out;
  for (char32_t c : base::utf8_decode(text)) {
    if (c >= 0x10000) {
      // Splits a code point above U+FFFF into a surrogate pair. U+1F600 gives v = 0xF600, whose
      // upper bits 0x3D make 0xD83D and lower ten bits 0x200 make 0xDE00.
      const char32_t v = c - 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    if (out.size() >= max_units) break;
  }
  // A pair adds two units at once and can overshoot by one: with a limit of 3, two plain
  // characters and a pair make 4, and the cut leaves a lone high half. A limit of 0 also ends
  // here, after one character was added.
  if (out.size() > max_units) out.resize(max_units);
  return out;
}

std::string utf8_cut_to_utf16_units(std::string_view text, size_t max_units) {
  const std::u16string units = utf16_cut(text, max_units);
  std::string out;
  for (size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF) {
      if (i + 1 >= units.size()) break;  // the pair's second half was cut off
      // Reverses the split in utf16_cut: 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200 =
      // 0x1F600.
      const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      base::utf8_append(out, c);
      ++i;
    } else {
      base::utf8_append(out, u);
    }
  }
  return out;
}

}  // namespace tray
