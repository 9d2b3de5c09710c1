// The real overlay window on the screen Wine draws on.

#include "overlay/window_win32.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "fakes/fakes_win32.h"
#include "overlay/dib_canvas_win32.h"
#include "overlay/overlay.h"
#include "overlay/overlay_fixtures.h"
#include "overlay/paint.h"
#include "platform/wide_text_win32.h"

namespace overlay {
namespace {

using namespace std::chrono_literals;

constexpr Color kGameColor = rgb(0x204060);
constexpr Color kPanelFill = rgb(0x141C26);
constexpr const wchar_t* kGameClass = L"VorlinkOverlayTestGame";

COLORREF colorref(Color c) { return RGB(c.r, c.g, c.b); }

// Mouse presses the game window received, in its client coordinates.
std::vector<POINT> g_presses;

LRESULT CALLBACK game_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_LBUTTONDOWN) {
    g_presses.push_back(POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))});
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void pump_messages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Runs this thread's windows while waiting.
bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    pump_messages();
    if (done()) return true;
    Sleep(20);
  }
  pump_messages();
  return done();
}

// This process's overlay windows, found by their class and title (other test
// programs share the screen).
std::vector<HWND> overlay_windows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND hwnd, LPARAM list) -> BOOL {
        wchar_t name[64] = {};
        wchar_t title[64] = {};
        GetClassNameW(hwnd, name, 64);
        GetWindowTextW(hwnd, title, 64);
        DWORD process = 0;
        GetWindowThreadProcessId(hwnd, &process);
        if (process == GetCurrentProcessId() && std::wstring(name) == kWindowClass &&
            std::wstring(title) == kWindowTitle) {
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// For failure messages: a window's class, title and process.
std::string describe(HWND hwnd) {
  wchar_t name[64] = {};
  wchar_t title[64] = {};
  GetClassNameW(hwnd, name, 64);
  GetWindowTextW(hwnd, title, 64);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  return platform::narrow(name) + " \"" + platform::narrow(title) + "\" of process " + std::to_string(process) +
         (process == GetCurrentProcessId() ? " (this one)" : "");
}

// What the screen shows at one point, every window composed.
Color screen_at(int x, int y) {
  fixtures::DibCanvas pixel(1, 1);
  HDC screen = GetDC(nullptr);
  pixel.copy_from(screen, x, y);
  ReleaseDC(nullptr, screen);
  return pixel.at(0, 0);
}

// A click of the left button at a screen point, as the mouse makes it.
bool click_at(int x, int y, Size screen) {
  INPUT inputs[3] = {};
  for (auto& input : inputs) input.type = INPUT_MOUSE;
  inputs[0].mi.dx = x * 65535 / (screen.width - 1);
  inputs[0].mi.dy = y * 65535 / (screen.height - 1);
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return SendInput(3, inputs, sizeof(INPUT)) == 3;
}

// A plain full-screen window under the overlay standing in for the game:
// one colour, recording the presses of the left button it receives.
class GameScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    size = Size{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    ASSERT_GT(size.width, 0);
    brush = CreateSolidBrush(colorref(kGameColor));
    WNDCLASSW game_class{};
    game_class.lpfnWndProc = &game_proc;
    game_class.hInstance = GetModuleHandleW(nullptr);
    game_class.hbrBackground = brush;
    game_class.lpszClassName = kGameClass;
    ASSERT_NE(RegisterClassW(&game_class), 0);
    game = CreateWindowExW(0, kGameClass, L"game", WS_POPUP | WS_VISIBLE, 0, 0, size.width, size.height, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(game, nullptr);
    SetForegroundWindow(game);
    g_presses.clear();
    ASSERT_TRUE(eventually([&] { return screen_at(size.width / 2, size.height / 2) == kGameColor; }))
        << to_hex(screen_at(size.width / 2, size.height / 2));
  }

  void TearDown() override {
    if (game) DestroyWindow(game);
    UnregisterClassW(kGameClass, GetModuleHandleW(nullptr));
    if (brush) DeleteObject(brush);
  }

  // The box of the one badge on the screen, and a point inside it below its texts.
  struct Shown {
    Box box;
    POINT inside;
  };
  Shown show_centred_badge(const OverlayHandle& overlay) {
    const std::vector<BadgeItem> badges = {fixtures::badge(
        "S+", "珠光护手", ScreenRect{size.width / 2 - 150, size.height / 2 - 24, 300, 48}, size.height / 2 + 60)};
    overlay.show_badges("疾风剑豪", false, badges, std::nullopt);
    OverlayState expected;
    apply_show_badges(expected, "疾风剑豪", false, badges, std::nullopt);
    const Box box = std::get<RoundRect>(paint(expected, size).ops[1]).box;
    return Shown{box, POINT{(box.left + box.right) / 2, box.bottom - 5}};
  }

  Size size;
  HBRUSH brush = nullptr;
  HWND game = nullptr;
};

TEST_F(GameScreen, SpawnMakesAHiddenFullScreenClickThroughWindowOnItsOwnThread) {
  auto spawned = OverlayHandle::spawn();
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  const auto windows = overlay_windows();
  ASSERT_EQ(windows.size(), 1u);
  const HWND hwnd = windows[0];

  EXPECT_FALSE(IsWindowVisible(hwnd));
  RECT rect{};
  ASSERT_TRUE(GetWindowRect(hwnd, &rect));
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right, size.width);
  EXPECT_EQ(rect.bottom, size.height);
  EXPECT_NE(GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_POPUP, 0);
  struct Flag {
    LONG_PTR bit;
    const char* name;
  };
  const Flag flags[] = {{WS_EX_TOPMOST, "WS_EX_TOPMOST"},
                        {WS_EX_TRANSPARENT, "WS_EX_TRANSPARENT"},
                        {WS_EX_TOOLWINDOW, "WS_EX_TOOLWINDOW"},
                        {WS_EX_LAYERED, "WS_EX_LAYERED"},
                        {WS_EX_NOACTIVATE, "WS_EX_NOACTIVATE"}};
  const LONG_PTR ex_style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  for (const auto& flag : flags) EXPECT_NE(ex_style & flag.bit, 0) << flag.name;
  COLORREF key = 0;
  BYTE alpha = 1;
  DWORD how = 0;
  ASSERT_TRUE(GetLayeredWindowAttributes(hwnd, &key, &alpha, &how));
  EXPECT_EQ(key, RGB(255, 0, 255));
  EXPECT_NE(how & LWA_COLORKEY, 0u);
  EXPECT_NE(GetWindowThreadProcessId(hwnd, nullptr), GetCurrentThreadId());

  spawned->close();
  EXPECT_TRUE(eventually([] { return overlay_windows().empty(); }));
}

TEST_F(GameScreen, BadgesAreOnScreenAndClicksReachTheGameBelow) {
  auto spawned = OverlayHandle::spawn();
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  const OverlayHandle& overlay = *spawned;
  const HWND hwnd = overlay_windows().at(0);

  const Shown badge = show_centred_badge(overlay);
  const POINT inside = badge.inside;
  ASSERT_TRUE(eventually([&] { return screen_at(inside.x, inside.y) == kPanelFill; }))
      << to_hex(screen_at(inside.x, inside.y));
  EXPECT_TRUE(IsWindowVisible(hwnd));
  const int middle_y = (badge.box.top + badge.box.bottom) / 2;
  EXPECT_EQ(screen_at(badge.box.left, middle_y), rgb(0xFFC824));  // the gold pen of "S+"
  // Magenta parts are cut away: the game shows through.
  EXPECT_EQ(screen_at(size.width / 2, 5), kGameColor);
  EXPECT_EQ(screen_at(badge.box.right + 3, inside.y), kGameColor);

  // Never activated, and the point under the badge belongs to the game.
  EXPECT_EQ(GetForegroundWindow(), game) << describe(GetForegroundWindow());
  EXPECT_EQ(WindowFromPoint(inside), game) << describe(WindowFromPoint(inside));
  ASSERT_TRUE(click_at(inside.x, inside.y, size));
  ASSERT_TRUE(eventually([] { return !g_presses.empty(); }, 2000ms)) << "the click did not reach the window below";
  EXPECT_EQ(g_presses[0].x, inside.x);
  EXPECT_EQ(g_presses[0].y, inside.y);
  EXPECT_NE(GetForegroundWindow(), hwnd);

  overlay.hide();
  EXPECT_FALSE(IsWindowVisible(hwnd));
  EXPECT_TRUE(eventually([&] { return screen_at(inside.x, inside.y) == kGameColor; }));

  overlay.show_calibration({{"card1", ScreenRect{100, 100, 300, 60}}});
  EXPECT_TRUE(eventually([&] { return screen_at(385, 150) == rgb(0x181820); })) << to_hex(screen_at(385, 150));
  EXPECT_EQ(screen_at(inside.x, inside.y), kGameColor);  // the badge is gone

  overlay.close();
  EXPECT_TRUE(eventually([] { return overlay_windows().empty(); }));
  overlay.close();
  overlay.show_champ_select({fixtures::rank_row("亚索", 55.0f, 1, true)});
  overlay.hide();
  EXPECT_TRUE(overlay_windows().empty());
}

TEST_F(GameScreen, UnusableStatePaintsNothing) {
  auto state = std::make_shared<SharedOverlayState>();
  auto spawned = spawn_with(state, &run_overlay_window);
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  state->mark_unusable();
  spawned->show_calibration({{"card1", ScreenRect{100, 100, 300, 60}}});
  const HWND hwnd = overlay_windows().at(0);
  EXPECT_TRUE(IsWindowVisible(hwnd));
  eventually([] { return false; }, 300ms);
  EXPECT_EQ(screen_at(385, 150), kGameColor);
  EXPECT_EQ(screen_at(100, 100), kGameColor);
  spawned->close();
  EXPECT_TRUE(eventually([] { return overlay_windows().empty(); }));
}

// Whether `upper` comes before `lower` in the system's order of top-level windows.
bool above(HWND upper, HWND lower) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == upper) return true;
    if (w == lower) return false;
  }
  return false;
}

// Topmost: above the game when it is brought to the front again, and above a
// window shown later.
TEST_F(GameScreen, StaysAboveWindowsBroughtToTheFrontLater) {
  auto spawned = OverlayHandle::spawn();
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  const HWND hwnd = overlay_windows().at(0);
  const POINT inside = show_centred_badge(*spawned).inside;
  ASSERT_TRUE(eventually([&] { return screen_at(inside.x, inside.y) == kPanelFill; }));

  HWND later = nullptr;
  struct Case {
    const char* what;
    std::function<HWND()> cover;
    // Wine keeps the order of its windows, but maps a window shown later on
    // top of the X screen's stack without restacking the topmost ones above
    // it: there the screen shows the later window.
    bool screen_follows_under_wine;
  };
  const Case cases[] = {
      {"the game in front",
       [&] {
         SetWindowPos(game, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
         return game;
       },
       true},
      {"a new window shown",
       [&] {
         later = CreateWindowExW(0, kGameClass, L"later", WS_POPUP | WS_VISIBLE, 0, 0, size.width, size.height,
                                 nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
         SetForegroundWindow(later);
         return later;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const HWND cover = c.cover();
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(above(hwnd, cover));
    if (!c.screen_follows_under_wine && win32_fakes::running_under_wine()) {
      std::cout << "[   NOTE   ] Wine stacks a window shown later above the overlay on the X screen; " << c.what
                << ": screen not checked\n";
      continue;
    }
    EXPECT_TRUE(eventually([&] { return screen_at(inside.x, inside.y) == kPanelFill; }, 2000ms))
        << to_hex(screen_at(inside.x, inside.y));
  }
  if (later) DestroyWindow(later);
  spawned->close();
  EXPECT_TRUE(eventually([] { return overlay_windows().empty(); }));
}

// A class of the overlay's name whose windows refuse to be created.
LRESULT CALLBACK refusing_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) return FALSE;
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

TEST(OverlayWindowStart, AFailedWindowCreationIsReportedWithItsText) {
  const HINSTANCE module = GetModuleHandleW(nullptr);
  UnregisterClassW(kWindowClass, module);
  WNDCLASSW refusing{};
  refusing.lpfnWndProc = &refusing_proc;
  refusing.hInstance = module;
  refusing.lpszClassName = kWindowClass;
  ASSERT_NE(RegisterClassW(&refusing), 0);
  auto spawned = OverlayHandle::spawn();
  UnregisterClassW(kWindowClass, module);
  ASSERT_FALSE(spawned.ok());
  EXPECT_EQ(spawned.error().rfind("CreateWindowExW 失败: ", 0), 0u) << spawned.error();
  EXPECT_GT(spawned.error().size(), std::string("CreateWindowExW 失败: ").size());
  EXPECT_TRUE(overlay_windows().empty());
}

}  // namespace
}  // namespace overlay
