// The Windows UI layer on the screen Wine draws on, with the stand-in WebView2
// loader (beside this test program) in its working mode.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/hud_layout.h"
#include "app/ui_toolkit.h"
#include "app/win32_app_support.h"
#include "app/window_facts.h"
#include "app/windows_win32.h"
#include "platform/program_icon_win32.h"
#include "platform/wide_text_win32.h"

namespace {

using namespace win32_app;

// The width of the window's icon of that kind (ICON_BIG or ICON_SMALL); 0 for none.
int icon_width(HWND window, WPARAM which) {
  // The icon handle still belongs to the window and is not destroyed here. GetIconInfo, however,
  // makes new bitmaps that the caller owns, so both are deleted below.
  const auto icon = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
  ICONINFO info{};
  if (!icon || !GetIconInfo(icon, &info)) return 0;
  BITMAP bitmap{};
  GetObjectW(info.hbmColor, sizeof bitmap, &bitmap);
  DeleteObject(info.hbmColor);
  DeleteObject(info.hbmMask);
  return bitmap.bmWidth;
}
using app::UiEvent;

// This process's top-level window of a class, if any.
HWND own_window(const wchar_t* window_class) {
  // Carries the wanted class in and the found window out through the callback's single LPARAM,
  // because a lambda used as a Windows callback cannot capture.
  struct Search {
    const wchar_t* window_class;
    HWND found;
  } search{window_class, nullptr};
  // EnumWindows also visits hidden windows, which matters because both of the toolkit's windows
  // start hidden.
  EnumWindows(
      [](HWND hwnd, LPARAM context) -> BOOL {
        auto* s = reinterpret_cast<Search*>(context);
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        // The process check keeps a window of the same class in another running process from being
        // taken for ours.
        if (process == GetCurrentProcessId() && std::wstring(name) == s->window_class) {
          s->found = hwnd;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// The title as narrow text, so that it compares directly with the narrow literals in the tests.
std::string title_of(HWND hwnd) {
  wchar_t title[128] = {};
  GetWindowTextW(hwnd, title, 128);
  return platform::narrow(title);
}

// The log lines of one view without their prefix: for view 1, "view 1 visible 0" becomes "visible
// 0". The space that ends the prefix keeps view 1 apart from view 10.
std::vector<std::string> lines_of_view(const std::vector<std::string>& lines, int view) {
  const std::string prefix = "view " + std::to_string(view) + " ";
  std::vector<std::string> own;
  for (const auto& line : lines) {
    if (line.rfind(prefix, 0) == 0) own.push_back(line.substr(prefix.size()));
  }
  return own;
}

bool contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class Win32Ui : public ::testing::Test {
 protected:
  void SetUp() override {
    set_env(L"VORLINK_STANDIN_WEBVIEW2", L"works");
    set_env(L"VORLINK_STANDIN_WEBVIEW2_LOG", log_file().wstring());
    auto created = app::UiToolkit::create();
    ASSERT_TRUE(created.ok()) << created.error();
    toolkit = std::move(created.value());
    ASSERT_TRUE(toolkit->create_main_window().ok());
    auto view = toolkit->create_main_web_view(app::main_page_url());
    ASSERT_TRUE(view.ok()) << view.error();
    ASSERT_TRUE(toolkit->create_hud(app::hud_page_url()));
    // The toolkit is not asked for its window handles; they are looked up by class name among this
    // process's windows.
    main = own_window(app::kMainWindowClass);
    hud = own_window(app::kHudWindowClass);
    ASSERT_NE(main, nullptr);
    ASSERT_NE(hud, nullptr);
  }
  void TearDown() override {
    toolkit.reset();
    set_env(L"VORLINK_STANDIN_WEBVIEW2", L"");
    set_env(L"VORLINK_STANDIN_WEBVIEW2_LOG", L"");
  }
  std::filesystem::path log_file() const { return folder.path() / "calls.txt"; }
  std::vector<std::string> calls() const { return read_lines(log_file()); }

  // Posts the events, then an exit, and runs the loop until that exit.
  void run(std::vector<UiEvent> events) {
    // The events wait in the queue until the loop starts. The exit is posted last, so when
    // run_event_loop returns, the events before it have been handled and the test can look at the
    // windows on this same thread.
    app::UiProxy proxy = toolkit->proxy();
    for (const auto& event : events) ASSERT_TRUE(proxy.send(event));
    ASSERT_TRUE(proxy.send(UiEvent::exit()));
    EXPECT_EQ(toolkit->run_event_loop(), 0);
    EXPECT_FALSE(proxy.send(UiEvent::show_main_window())) << "a send after the loop ended must fail";
  }

  // Declared before the toolkit, so it is destroyed after it: members go in reverse order, and the
  // log's folder outlasts the web views.
  TempFolder folder{"vorlink-ui"};
  std::unique_ptr<app::UiToolkit> toolkit;
  HWND main = nullptr;
  HWND hud = nullptr;
};

// A window moved to a monitor at 150 % draws its icons at that monitor's
// sizes; back at 100 %, at those again.
TEST_F(Win32Ui, TheWindowIconsFollowTheWindowsDpi) {
  // WM_DPICHANGED carries a suggested window rectangle; passing the present one asks for no move
  // or resize.
  RECT at{};
  GetWindowRect(main, &at);
  for (UINT dpi : {144u, 96u}) {
    SCOPED_TRACE(dpi);
    SendMessageW(main, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&at));
    EXPECT_EQ(icon_width(main, ICON_BIG), platform::icon_side(platform::IconKind::Large, dpi));
    EXPECT_EQ(icon_width(main, ICON_SMALL), platform::icon_side(platform::IconKind::Small, dpi));
  }
  // A fixed number, 16 * 144 / 96 = 24, because the loop above compares the icons with icon_side
  // itself and would not notice a wrong result from it.
  EXPECT_EQ(platform::icon_side(platform::IconKind::Small, 144), 24);
}

TEST_F(Win32Ui, WindowsStartHiddenWithTheirTitlesSizesAndStyles) {
  // The expected sizes are given at 100 % and multiplied by this factor; at 1.5 the 1260 x 800
  // client area would be 1890 x 1200.
  const double scale = app::window_scale_factor(main);
  EXPECT_EQ(title_of(main), "沃林托维助手");
  EXPECT_FALSE(IsWindowVisible(main));
  RECT client{};
  GetClientRect(main, &client);
  EXPECT_EQ(client.right, std::lround(1260 * scale));
  EXPECT_EQ(client.bottom, std::lround(800 * scale));
  const LONG_PTR style = GetWindowLongPtrW(main, GWL_STYLE);
  EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, WS_OVERLAPPEDWINDOW);
  MINMAXINFO limits{};
  SendMessageW(main, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  // The least size is 900 x 600 of client area, but ptMinTrackSize counts the whole window, so
  // AdjustWindowRectEx adds the frame. It moves left and top below zero, hence the differences in
  // the checks.
  RECT least{0, 0, static_cast<LONG>(std::lround(900 * scale)), static_cast<LONG>(std::lround(600 * scale))};
  AdjustWindowRectEx(&least, static_cast<DWORD>(style), FALSE, static_cast<DWORD>(GetWindowLongPtrW(main, GWL_EXSTYLE)));
  EXPECT_EQ(limits.ptMinTrackSize.x, least.right - least.left);
  EXPECT_EQ(limits.ptMinTrackSize.y, least.bottom - least.top);
  // Turns the factor back into a DPI, for example 1.5 into 144.
  const UINT dpi = static_cast<UINT>(std::lround(96 * scale));
  EXPECT_EQ(icon_width(main, ICON_BIG), platform::icon_side(platform::IconKind::Large, dpi));
  EXPECT_EQ(icon_width(main, ICON_SMALL), platform::icon_side(platform::IconKind::Small, dpi));

  EXPECT_EQ(title_of(hud), "沃林局内指南");
  EXPECT_FALSE(IsWindowVisible(hud));
  const LONG_PTR hud_style = GetWindowLongPtrW(hud, GWL_STYLE);
  EXPECT_NE(hud_style & WS_POPUP, 0);
  EXPECT_EQ(hud_style & (WS_CAPTION | WS_THICKFRAME), 0);
  struct Flag {
    LONG_PTR bit;
    const char* name;
  };
  // Checked one by one with names, so a failure tells which style is absent.
  const Flag flags[] = {{WS_EX_TOPMOST, "WS_EX_TOPMOST"},
                        {WS_EX_TRANSPARENT, "WS_EX_TRANSPARENT"},
                        {WS_EX_TOOLWINDOW, "WS_EX_TOOLWINDOW"},
                        {WS_EX_LAYERED, "WS_EX_LAYERED"},
                        {WS_EX_NOACTIVATE, "WS_EX_NOACTIVATE"}};
  const LONG_PTR ex_style = GetWindowLongPtrW(hud, GWL_EXSTYLE);
  for (const auto& flag : flags) EXPECT_NE(ex_style & flag.bit, 0) << flag.name;
  // The five flags above in one number: 0x08000000 + 0x00080000 + 0x80 + 0x20 + 0x08.
  EXPECT_EQ(ex_style & 0x080800A8, 0x080800A8);
  // WS_EX_APPWINDOW would force a taskbar button for the HUD.
  EXPECT_EQ(ex_style & WS_EX_APPWINDOW, 0);
  BYTE alpha = 0;
  DWORD how = 0;
  // This call succeeds once the layered attributes have been set; until then Windows does not show
  // a layered window. Alpha 255 leaves the window as a whole opaque, and the see-through parts
  // come from the page's own background, checked below.
  ASSERT_TRUE(GetLayeredWindowAttributes(hud, nullptr, &alpha, &how));
  EXPECT_EQ(alpha, 255);
  EXPECT_NE(how & LWA_ALPHA, 0u);
  RECT hud_rect{};
  GetWindowRect(hud, &hud_rect);
  const double hud_scale = app::window_scale_factor(hud);
  EXPECT_EQ(hud_rect.right - hud_rect.left, std::lround(492 * hud_scale));
  EXPECT_EQ(hud_rect.bottom - hud_rect.top, std::lround(660 * hud_scale));

  // Both views over one environment in the temporary folder's data folder.
  const auto lines = calls();
  ASSERT_FALSE(lines.empty());
  // The environment has to exist before a view can be made from it, so its line comes first.
  EXPECT_EQ(lines[0], "environment " + (std::filesystem::temp_directory_path() / "vorlink_tolvy_wv2").string());
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("environment", 0) == 0; }),
            1);
  const auto main_calls = lines_of_view(lines, 1);
  for (const char* expected : {"parent window", "background 245 247 250 255", "devtools 1",
                               "navigate http://127.0.0.1:17320/"}) {
    EXPECT_TRUE(contains(main_calls, expected)) << expected;
  }
  EXPECT_EQ(main_calls.back(), "visible 0");  // a hidden window's page is a hidden document
  const auto hud_calls = lines_of_view(lines, 2);
  for (const char* expected : {"parent window", "background 0 0 0 0", "devtools 0",
                               "navigate http://127.0.0.1:17320/hud"}) {
    EXPECT_TRUE(contains(hud_calls, expected)) << expected;
  }
  EXPECT_EQ(hud_calls.back(), "visible 0");
}

TEST_F(Win32Ui, EventsShowTheMainWindowOnceAndLayTheHudOutOverTheScreen) {
  // The scale is sent before the HUD is shown because it takes effect at a show. The requested 2.0
  // is clamped, so the layout below is computed with 1.3.
  run({UiEvent::show_main_window_once(), UiEvent::set_hud_scale(2.0f), UiEvent::set_hud_visible(true)});
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(lines_of_view(calls(), 1).back(), "visible 1");

  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  const app::HudLayout layout = app::compute_hud_layout(app::window_scale_factor(hud), width, height, 1.3);
  EXPECT_TRUE(IsWindowVisible(hud));
  RECT rect{};
  GetWindowRect(hud, &rect);
  EXPECT_EQ(rect.left, layout.x);
  EXPECT_EQ(rect.top, layout.y);
  EXPECT_EQ(rect.right - rect.left, layout.width);
  EXPECT_EQ(rect.bottom - rect.top, layout.height);
  const auto hud_calls = lines_of_view(calls(), 2);
  // Guards the indexes below: size() is unsigned, and size() - 3 would wrap around on a shorter
  // list.
  ASSERT_GE(hud_calls.size(), 3u);
  // The order of the last three calls is part of the check: zoom and bounds are set while the page
  // is still hidden, so it does not appear at its old size.
  EXPECT_EQ(hud_calls[hud_calls.size() - 3], "script " + app::hud_zoom_script(layout.zoom));
  EXPECT_EQ(hud_calls[hud_calls.size() - 2],
            "bounds 0 0 " + std::to_string(layout.width) + " " + std::to_string(layout.height));
  EXPECT_EQ(hud_calls.back(), "visible 1");
  EXPECT_NE(GetForegroundWindow(), hud);

  // Closing the main window hides it and its page; the HUD ignores a close.
  SendMessageW(main, WM_CLOSE, 0, 0);
  // The event loop has ended, but SendMessageW to a window of the same thread calls its window
  // procedure directly.
  SendMessageW(hud, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindowVisible(main));
  // Hidden, not destroyed, so a later show event still has a window to show.
  EXPECT_TRUE(IsWindow(main));
  EXPECT_TRUE(IsWindowVisible(hud));
  EXPECT_EQ(lines_of_view(calls(), 1).back(), "visible 0");
}

TEST_F(Win32Ui, HidingTheHudHidesItsPage) {
  // The HUD is shown first, so the final "visible 0" comes from the hide event and not from the
  // hidden start.
  run({UiEvent::show_main_window(), UiEvent::set_hud_visible(true), UiEvent::set_hud_visible(false),
       UiEvent::set_dark_title_bar(true)});
  EXPECT_FALSE(IsWindowVisible(hud));
  EXPECT_EQ(lines_of_view(calls(), 2).back(), "visible 0");
  EXPECT_TRUE(IsWindowVisible(main));
}

TEST_F(Win32Ui, AMinimizedWindowsPageIsHiddenUntilTheShowEventRestoresIt) {
  // This makes the window visible and minimized at once. IsWindowVisible is true for a minimized
  // window, so the page's visibility cannot follow that alone. No loop is needed, as ShowWindow
  // reaches the window procedure directly.
  ShowWindow(main, SW_SHOWMINIMIZED);
  ASSERT_TRUE(IsIconic(main));
  EXPECT_EQ(lines_of_view(calls(), 1).back(), "visible 0");
  run({UiEvent::show_main_window()});
  EXPECT_FALSE(IsIconic(main));
  EXPECT_TRUE(IsWindowVisible(main));
  EXPECT_EQ(lines_of_view(calls(), 1).back(), "visible 1");
}

// The HUD over a plain full-screen window standing in for the game (the
// overlay tests' game window): the game keeps the focus and receives the
// clicks made on the HUD.
TEST_F(Win32Ui, TheShownHudLetsClicksThroughAndNeverTakesTheFocus) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  using namespace overlay::screen_test;
  WNDCLASSW game_class{};
  game_class.lpfnWndProc = &game_proc;
  game_class.hInstance = GetModuleHandleW(nullptr);
  game_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
  game_class.lpszClassName = L"VorlinkHudTestGame";
  RegisterClassW(&game_class);
  // Covers the whole screen, so wherever the HUD is laid out the game lies beneath it.
  HWND game = CreateWindowExW(0, game_class.lpszClassName, L"game", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                              nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(game, nullptr);
  SetForegroundWindow(game);
  // The foreground may change with a delay, so it is polled before the HUD is shown; otherwise a
  // late change could look like the HUD's doing.
  ASSERT_TRUE(eventually([&] { return GetForegroundWindow() == game; }));
  // The list is shared by the code that uses game_proc; emptied here, its first entry is this
  // test's click.
  g_presses.clear();

  run({UiEvent::set_hud_visible(true)});
  ASSERT_TRUE(IsWindowVisible(hud));
  RECT rect{};
  GetWindowRect(hud, &rect);
  // The middle of the HUD, well away from its edges.
  const POINT inside{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ASSERT_LT(inside.x, width);
  EXPECT_EQ(GetForegroundWindow(), game);
  // The HUD is topmost at this point, yet hit testing passes over it because it is both layered
  // and transparent.
  EXPECT_EQ(WindowFromPoint(inside), game);

  ASSERT_TRUE(click_at(inside.x, inside.y, overlay::Size{width, height}));
  ASSERT_TRUE(eventually([] { return !g_presses.empty(); })) << "the click did not reach the window below";
  // The game window starts at 0,0 and has no frame, so its client coordinates equal screen
  // coordinates.
  EXPECT_EQ(g_presses[0].x, inside.x);
  EXPECT_EQ(g_presses[0].y, inside.y);
  EXPECT_EQ(GetForegroundWindow(), game);

  // The window goes before its class, since UnregisterClassW fails while a window of the class
  // exists.
  DestroyWindow(game);
  UnregisterClassW(game_class.lpszClassName, GetModuleHandleW(nullptr));
}

}  // namespace
