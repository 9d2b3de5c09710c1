// The Windows icon: its hidden window and notify-icon records, the icon
// registered with the shell (Wine's notification area), left clicks and the
// live context menu driven through the menu's own keyboard handling.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/wide_text_win32.h"
#include "tray/menu.h"
#include "tray/tray_win32.h"

namespace tray {
namespace {

using namespace std::chrono_literals;

constexpr UINT kMenuGetHandle = 0x01E1;  // MN_GETHMENU

// Polls until `done` holds; generous, for a loaded machine.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

std::wstring field(const WCHAR* text) { return std::wstring(text); }

TEST(TrayRecords, IconAddedRecordCarriesTheTipAndTheStartBalloon) {
  HWND window = reinterpret_cast<HWND>(0x1234);
  HICON icon = LoadIconW(nullptr, IDI_APPLICATION);
  const NOTIFYICONDATAW record = icon_added_record(window, icon);
  EXPECT_EQ(record.cbSize, 976u);
  EXPECT_EQ(record.hWnd, window);
  EXPECT_EQ(record.uID, 1u);
  EXPECT_EQ(record.uFlags, 0x17u);
  EXPECT_EQ(record.uCallbackMessage, 1124u);
  EXPECT_EQ(record.hIcon, icon);
  EXPECT_EQ(field(record.szTip), platform::widen(kTrayTip));
  EXPECT_EQ(field(record.szInfo), platform::widen(kStartBalloonText));
  EXPECT_EQ(record.uTimeout, 0u);
  EXPECT_EQ(field(record.szInfoTitle), platform::widen(kStartBalloonTitle));
  EXPECT_EQ(record.dwInfoFlags, 1u);
}

TEST(TrayRecords, BalloonAndRemovalRecordsCarryOnlyTheirFields) {
  HWND window = reinterpret_cast<HWND>(0x1234);
  const NOTIFYICONDATAW balloon = balloon_record(window, "正在更新数据", "后台同步中");
  EXPECT_EQ(balloon.cbSize, 976u);
  EXPECT_EQ(balloon.uID, 1u);
  EXPECT_EQ(balloon.uFlags, 0x10u);
  EXPECT_EQ(balloon.uCallbackMessage, 0u);
  EXPECT_EQ(balloon.hIcon, nullptr);
  EXPECT_EQ(field(balloon.szTip), L"");
  EXPECT_EQ(field(balloon.szInfoTitle), L"正在更新数据");
  EXPECT_EQ(field(balloon.szInfo), L"后台同步中");
  EXPECT_EQ(balloon.dwInfoFlags, 1u);

  const NOTIFYICONDATAW removed = icon_removed_record(window);
  EXPECT_EQ(removed.cbSize, 976u);
  EXPECT_EQ(removed.hWnd, window);
  EXPECT_EQ(removed.uID, 1u);
  EXPECT_EQ(removed.uFlags, 0u);
  EXPECT_EQ(field(removed.szTip), L"");
  EXPECT_EQ(field(removed.szInfo), L"");
  EXPECT_EQ(field(removed.szInfoTitle), L"");
  EXPECT_EQ(removed.dwInfoFlags, 0u);
}

TEST(TrayRecords, LongBalloonTextsAreCutToTheFieldsLessOneUnit) {
  const std::string title(70, 'T');
  const std::string text(300, 'x');
  const NOTIFYICONDATAW record = balloon_record(nullptr, title, text);
  EXPECT_EQ(field(record.szInfoTitle), std::wstring(63, L'T'));
  EXPECT_EQ(record.szInfoTitle[63], L'\0');
  EXPECT_EQ(field(record.szInfo), std::wstring(255, L'x'));
  EXPECT_EQ(record.szInfo[255], L'\0');
  // The cut counts UTF-16 units: a pair at unit 63 keeps only its first half.
  const NOTIFYICONDATAW split = balloon_record(nullptr, std::string(62, 'a') + "\xF0\x9F\x98\x80", "");
  EXPECT_EQ(field(split.szInfoTitle).size(), 63u);
  EXPECT_EQ(split.szInfoTitle[62], static_cast<WCHAR>(0xD83D));
  EXPECT_EQ(split.szInfoTitle[63], L'\0');
}

// The rows of a menu as the model describes them.
std::vector<MenuItem> rows_of(HMENU menu) {
  std::vector<MenuItem> rows;
  const int count = GetMenuItemCount(menu);
  for (int i = 0; i < count; ++i) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    wchar_t text[256] = {};
    info.dwTypeData = text;
    info.cch = 255;
    if (!GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info)) {
      ADD_FAILURE() << "row " << i << " cannot be read";
      continue;
    }
    MenuItem row;
    row.separator = (info.fType & MFT_SEPARATOR) != 0;
    if (!row.separator) {
      row.id = info.wID;
      row.text = platform::narrow(text);
      row.checked = (info.fState & MFS_CHECKED) != 0;
      row.greyed = (info.fState & MF_GRAYED) != 0;
    }
    rows.push_back(row);
  }
  return rows;
}

void expect_rows(const std::vector<MenuItem>& actual, const std::vector<MenuItem>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("row " + std::to_string(i + 1) + " " + expected[i].text);
    EXPECT_EQ(actual[i].separator, expected[i].separator);
    EXPECT_EQ(actual[i].id, expected[i].id);
    EXPECT_EQ(actual[i].text, expected[i].text);
    EXPECT_EQ(actual[i].checked, expected[i].checked);
    EXPECT_EQ(actual[i].greyed, expected[i].greyed);
  }
}

TrayViewState worker_view() {
  TrayViewState view;
  view.status_text = "待机中（等待选人或对局）";
  view.patch = "15.3";
  view.band = "casual";
  view.show_build = false;
  view.auto_open_panel = true;
  return view;
}

TEST(TrayMenu, BuiltMenuHoldsTheModelsRows) {
  TrayViewState updating = worker_view();
  updating.updating = true;
  updating.band = "legendary";
  for (const TrayViewState& view : {worker_view(), updating}) {
    HMENU menu = build_context_menu(view);
    ASSERT_NE(menu, nullptr);
    expect_rows(rows_of(menu), context_menu_items(view));
    DestroyMenu(menu);
  }
}

// A running icon, closed (and its thread waited for) at the end.
class RunningTray : public ::testing::Test {
 protected:
  void start(TrayViewState view = worker_view()) {
    auto [sender, receiver] = command_channel();
    receiver_ = std::move(receiver);
    auto spawned = TrayHandle::spawn(std::move(view), std::move(sender));
    ASSERT_TRUE(spawned.ok()) << spawned.error();
    handle_.emplace(std::move(spawned.value()));
    window_ = FindWindowW(kTrayWindowClass, kTrayWindowTitle);
    ASSERT_NE(window_, nullptr) << "no hidden window of that class and title";
    thread_id_ = GetWindowThreadProcessId(window_, nullptr);
    thread_ = OpenThread(SYNCHRONIZE, FALSE, thread_id_);
  }

  void TearDown() override {
    if (handle_) handle_->close();
    if (thread_) {
      EXPECT_EQ(WaitForSingleObject(thread_, 20000), WAIT_OBJECT_0) << "the tray thread did not end";
      CloseHandle(thread_);
    }
  }

  // True when the shell knows an icon of this window (modifying it succeeds).
  bool icon_registered() const {
    NOTIFYICONDATAW probe{};
    probe.cbSize = sizeof probe;
    probe.hWnd = window_;
    probe.uID = kTrayIconId;
    probe.uFlags = NIF_TIP;
    wcscpy(probe.szTip, L"probe");
    return Shell_NotifyIconW(NIM_MODIFY, &probe) != FALSE;
  }

  void click(UINT mouse_message) const { PostMessageW(window_, kTrayCallbackMessage, kTrayIconId, mouse_message); }

  // The open context menu's window, once it is shown.
  HWND open_menu() const {
    HWND found = nullptr;
    wait_until([&] {
      found = nullptr;
      EnumThreadWindows(
          thread_id_,
          [](HWND candidate, LPARAM out) -> BOOL {
            wchar_t name[32] = {};
            GetClassNameW(candidate, name, 32);
            if (std::wstring(name) == L"#32768" && IsWindowVisible(candidate)) {
              *reinterpret_cast<HWND*>(out) = candidate;
              return FALSE;
            }
            return TRUE;
          },
          reinterpret_cast<LPARAM>(&found));
      return found != nullptr;
    });
    return found;
  }

  static HMENU menu_of(HWND menu_window) {
    return reinterpret_cast<HMENU>(SendMessageW(menu_window, kMenuGetHandle, 0, 0));
  }

  // The position of the highlighted row.
  static std::optional<int> highlighted(HMENU menu) {
    const int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
      if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_HILITE) return i;
    }
    return std::nullopt;
  }

  static void press(HWND menu_window, WPARAM key) { PostMessageW(menu_window, WM_KEYDOWN, key, 0); }

  // Moves the menu's highlight down until it is on the row of `id`; false
  // when the highlight never gets there.
  static bool highlight(HWND menu_window, HMENU menu, UINT id) {
    for (int step = 0; step < 40; ++step) {
      const std::optional<int> at = highlighted(menu);
      if (at && GetMenuItemID(menu, *at) == id) return true;
      press(menu_window, VK_DOWN);
      if (!wait_until([&] { return highlighted(menu) != at; }, 5s)) return false;
    }
    return false;
  }

  bool menu_closed(HWND menu_window) const { return wait_until([&] { return !IsWindowVisible(menu_window); }); }

  // The next command within the limit.
  std::optional<TrayCommand> next_command(std::chrono::milliseconds limit = 20s) {
    auto received = receiver_.recv_timeout(limit);
    if (!received.has_value()) return std::nullopt;
    return std::move(*received.value);
  }

  // Everything sent before a left click is processed arrives before its
  // ShowWindow: the first command must be that one.
  void expect_nothing_sent_so_far() {
    click(WM_LBUTTONUP);
    auto command = next_command();
    ASSERT_TRUE(command.has_value());
    EXPECT_TRUE(command->is<TrayCommand::ShowWindow>()) << command_name(*command);
  }

  std::optional<TrayHandle> handle_;
  CommandReceiver receiver_;
  HWND window_ = nullptr;
  DWORD thread_id_ = 0;
  HANDLE thread_ = nullptr;
};

TEST_F(RunningTray, HiddenWindowOwnsAnIconTheShellKnowsUntilClosed) {
  ASSERT_NO_FATAL_FAILURE(start());
  EXPECT_FALSE(handle_->notice().has_value()) << *handle_->notice();
  EXPECT_FALSE(IsWindowVisible(window_));
  EXPECT_NE(thread_id_, GetCurrentThreadId());
  EXPECT_TRUE(icon_registered());
  handle_->show_balloon(std::string(70, 'T'), "正在切换分段");  // accepted by the icon; nothing to see here
  handle_->close();
  ASSERT_TRUE(wait_until([&] { return !IsWindow(window_); }));
  ASSERT_EQ(WaitForSingleObject(thread_, 20000), WAIT_OBJECT_0);
  EXPECT_FALSE(icon_registered()) << "the icon was not removed";
  handle_->show_balloon("已关闭", "dropped");  // after close: no call, no failure
}

// The program ends right after closing the icon: close returns only once the
// shell has let go of it, and a tray thread that does not answer holds the
// exit up for a bounded time only.
TEST_F(RunningTray, CloseReturnsOnceTheIconIsGoneFromTheNotificationArea) {
  ASSERT_NO_FATAL_FAILURE(start());
  ASSERT_TRUE(icon_registered());
  handle_->close();
  EXPECT_FALSE(icon_registered()) << "close returned while the icon was still there";
  EXPECT_FALSE(IsWindow(window_));
}

TEST_F(RunningTray, CloseGivesUpOnAStuckTrayThreadAfterItsLimit) {
  ASSERT_NO_FATAL_FAILURE(start());
  HANDLE tray_thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, thread_id_);
  ASSERT_NE(tray_thread, nullptr);
  ASSERT_NE(SuspendThread(tray_thread), static_cast<DWORD>(-1));
  const auto began = std::chrono::steady_clock::now();
  handle_->close();
  const auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_TRUE(icon_registered()) << "the stuck thread cannot have removed it";
  ResumeThread(tray_thread);
  CloseHandle(tray_thread);
  EXPECT_GE(waited, std::chrono::milliseconds(kTrayCloseLimitMs) - 50ms) << "close did not wait for the thread";
  EXPECT_LT(waited, std::chrono::milliseconds(kTrayCloseLimitMs) + 5s);
  EXPECT_TRUE(wait_until([&] { return !icon_registered(); })) << "the resumed thread did not remove the icon";
}

TEST_F(RunningTray, LeftClickSendsShowWindowAndOtherMouseMessagesNothing) {
  ASSERT_NO_FATAL_FAILURE(start());
  click(WM_MOUSEMOVE);
  click(WM_LBUTTONDOWN);
  click(WM_LBUTTONDBLCLK);
  click(WM_RBUTTONDOWN);
  ASSERT_NO_FATAL_FAILURE(expect_nothing_sent_so_far());
  click(WM_LBUTTONUP);
  auto second = next_command();
  ASSERT_TRUE(second.has_value());
  EXPECT_TRUE(second->is<TrayCommand::ShowWindow>());
}

TEST_F(RunningTray, RightClickOpensTheModelsMenuAndAChoiceSendsItsCommand) {
  ASSERT_NO_FATAL_FAILURE(start());
  struct Case {
    UINT id;
    std::function<bool(const TrayCommand&)> matches;
  };
  const Case cases[] = {
      {kMenuShowWindow, [](const TrayCommand& c) { return c.is<TrayCommand::ShowWindow>(); }},
      {kMenuToggleBench, [](const TrayCommand& c) { return c.is<TrayCommand::ToggleBench>(); }},
      {kMenuToggleCalibrate, [](const TrayCommand& c) { return c.is<TrayCommand::ToggleCalibrate>(); }},
      {kMenuBandHigh,
       [](const TrayCommand& c) { return c.is<TrayCommand::SetBand>() && c.get_if<TrayCommand::SetBand>()->band == "high"; }},
      {kMenuUpdateData, [](const TrayCommand& c) { return c.is<TrayCommand::UpdateData>(); }},
      {kMenuOpenLog, [](const TrayCommand& c) { return c.is<TrayCommand::OpenLog>(); }},
      {kMenuQuit, [](const TrayCommand& c) { return c.is<TrayCommand::Quit>(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("item " + std::to_string(c.id));
    click(WM_RBUTTONUP);
    HWND menu_window = open_menu();
    ASSERT_NE(menu_window, nullptr) << "no menu opened";
    HMENU menu = menu_of(menu_window);
    ASSERT_NE(menu, nullptr);
    expect_rows(rows_of(menu), context_menu_items(worker_view()));
    ASSERT_TRUE(highlight(menu_window, menu, c.id));
    press(menu_window, VK_RETURN);
    ASSERT_TRUE(menu_closed(menu_window));
    auto command = next_command();
    ASSERT_TRUE(command.has_value());
    EXPECT_TRUE(c.matches(*command)) << command_name(*command);
  }
}

TEST_F(RunningTray, DismissedMenuAndGreyedItemsSendNothing) {
  TrayViewState updating = worker_view();
  updating.updating = true;
  ASSERT_NO_FATAL_FAILURE(start(updating));

  click(WM_RBUTTONUP);
  HWND menu_window = open_menu();
  ASSERT_NE(menu_window, nullptr);
  press(menu_window, VK_ESCAPE);
  ASSERT_TRUE(menu_closed(menu_window));
  ASSERT_NO_FATAL_FAILURE(expect_nothing_sent_so_far());

  // A greyed band item can be highlighted, but choosing it does nothing.
  click(WM_RBUTTONUP);
  menu_window = open_menu();
  ASSERT_NE(menu_window, nullptr);
  HMENU menu = menu_of(menu_window);
  expect_rows(rows_of(menu), context_menu_items(updating));
  ASSERT_TRUE(highlight(menu_window, menu, kMenuBandNormal));
  press(menu_window, VK_RETURN);
  press(menu_window, VK_ESCAPE);
  ASSERT_TRUE(menu_closed(menu_window));
  ASSERT_NO_FATAL_FAILURE(expect_nothing_sent_so_far());
}

TEST_F(RunningTray, AStateChangeShowsTheNextTimeTheMenuOpens) {
  ASSERT_NO_FATAL_FAILURE(start());
  handle_->update_state([](TrayViewState& view) {
    view.status_text = "对局中";
    view.band = "mid";
    view.show_bench = false;
  });
  TrayViewState expected = worker_view();
  expected.status_text = "对局中";
  expected.band = "mid";
  expected.show_bench = false;
  click(WM_RBUTTONUP);
  HWND menu_window = open_menu();
  ASSERT_NE(menu_window, nullptr);
  expect_rows(rows_of(menu_of(menu_window)), context_menu_items(expected));
  press(menu_window, VK_ESCAPE);
  ASSERT_TRUE(menu_closed(menu_window));
}

}  // namespace
}  // namespace tray
