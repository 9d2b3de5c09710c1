#pragma once
// The game screen of the overlay window tests on Windows: a plain full-screen
// window under the overlay standing in for the game, recording the presses of
// the left button it receives, and what the tests read off the screen (the
// shared tests in window_test.cpp use only the members marked below;
// window_win32_test.cpp uses the rest).

#include <iostream>

#include "fakes/fakes_win32.h"
#include "overlay/dib_canvas_win32.h"
#include "overlay/game_screen.h"
#include "overlay/window_win32.h"
#include "platform/wide_text_win32.h"

namespace overlay::screen_test {

inline constexpr Color kPanelFill = rgb(0x141C26);
inline constexpr const wchar_t* kGameClass = L"VorlinkOverlayTestGame";

inline COLORREF colorref(Color c) { return RGB(c.r, c.g, c.b); }

// Mouse presses the game window received, in its client coordinates.
inline std::vector<POINT> g_presses;

inline LRESULT CALLBACK game_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_LBUTTONDOWN) {
    g_presses.push_back(POINT{static_cast<short>(LOWORD(lparam)), static_cast<short>(HIWORD(lparam))});
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

inline void pump_messages() {
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

// Runs this thread's windows while waiting.
inline bool eventually(const std::function<bool()>& done, std::chrono::milliseconds limit = 5000ms) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    pump_messages();
    if (done()) return true;
    Sleep(20);
  }
  pump_messages();
  return done();
}

// A top-level window's class, title and process.
struct WindowFacts {
  std::wstring class_name;
  std::wstring title;
  DWORD process = 0;
};
inline WindowFacts facts_of(HWND hwnd) {
  wchar_t name[64] = {};
  wchar_t title[64] = {};
  GetClassNameW(hwnd, name, 64);
  GetWindowTextW(hwnd, title, 64);
  DWORD process = 0;
  GetWindowThreadProcessId(hwnd, &process);
  return WindowFacts{name, title, process};
}

// This process's overlay windows, found by their class and title (other test
// programs share the screen).
inline std::vector<HWND> overlay_windows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND hwnd, LPARAM list) -> BOOL {
        const WindowFacts facts = facts_of(hwnd);
        if (facts.process == GetCurrentProcessId() && facts.class_name == kWindowClass &&
            facts.title == kWindowTitle) {
          reinterpret_cast<std::vector<HWND>*>(list)->push_back(hwnd);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

// For failure messages: a window's class, title and process.
inline std::string describe(HWND hwnd) {
  const WindowFacts facts = facts_of(hwnd);
  return platform::narrow(facts.class_name) + " \"" + platform::narrow(facts.title) + "\" of process " +
         std::to_string(facts.process) + (facts.process == GetCurrentProcessId() ? " (this one)" : "");
}

// What the screen shows at one point, every window composed.
inline Color screen_at(int x, int y) {
  fixtures::DibCanvas pixel(1, 1);
  HDC screen = GetDC(nullptr);
  pixel.copy_from(screen, x, y);
  ReleaseDC(nullptr, screen);
  return pixel.at(0, 0);
}

// A click of the left button at a screen point, as the mouse makes it.
inline bool click_at(int x, int y, Size screen) {
  INPUT inputs[3] = {};
  for (auto& input : inputs) input.type = INPUT_MOUSE;
  inputs[0].mi.dx = x * 65535 / (screen.width - 1);
  inputs[0].mi.dy = y * 65535 / (screen.height - 1);
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  return SendInput(3, inputs, sizeof(INPUT)) == 3;
}

// Whether `upper` comes before `lower` in the system's order of top-level windows.
inline bool above(HWND upper, HWND lower) {
  for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w == upper) return true;
    if (w == lower) return false;
  }
  return false;
}

// A plain full-screen window under the overlay standing in for the game:
// one colour, recording the presses of the left button it receives.
class GameScreen : public ::testing::Test {
 public:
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

  // What the shared tests ask of every platform's game screen.
  Color screen_at(int x, int y) { return screen_test::screen_at(x, y); }
  std::optional<Point> press_reaching_game(int x, int y) {
    g_presses.clear();
    if (!click_at(x, y, size)) return std::nullopt;
    if (!eventually([] { return !g_presses.empty(); }, 2000ms)) return std::nullopt;
    return Point{g_presses[0].x, g_presses[0].y};
  }
  size_t overlay_count() { return overlay_windows().size(); }
  bool overlay_visible() {
    const auto windows = overlay_windows();
    return windows.size() == 1 && IsWindowVisible(windows[0]);
  }
  bool overlay_focused() {
    const auto windows = overlay_windows();
    return std::find(windows.begin(), windows.end(), GetForegroundWindow()) != windows.end();
  }
  void bring_game_to_front() { SetWindowPos(game, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }
  void show_cover() {
    cover = CreateWindowExW(0, kGameClass, L"later", WS_POPUP | WS_VISIBLE, 0, 0, size.width, size.height, nullptr,
                            nullptr, GetModuleHandleW(nullptr), nullptr);
    SetForegroundWindow(cover);
  }
  void remove_cover() {
    if (cover) DestroyWindow(cover);
    cover = nullptr;
  }
  // Wine keeps the order of its windows, but maps a window shown later on top
  // of the X screen's stack without restacking the topmost ones above it.
  // The game stays in front, and the point under the overlay belongs to it.
  void expect_input_goes_to_game(Point p) {
    EXPECT_EQ(GetForegroundWindow(), game) << describe(GetForegroundWindow());
    const POINT point{p.x, p.y};
    EXPECT_EQ(WindowFromPoint(point), game) << describe(WindowFromPoint(point));
  }
  static bool screen_keeps_overlay_above_new_windows() { return !win32_fakes::running_under_wine(); }
  // The overlay comes before the game and any cover in the order of top-level windows.
  bool overlay_stacked_on_top() {
    const auto windows = overlay_windows();
    return windows.size() == 1 && above(windows[0], game) && (!cover || above(windows[0], cover));
  }

  Size size;
  HBRUSH brush = nullptr;
  HWND game = nullptr;
  HWND cover = nullptr;
};

}  // namespace overlay::screen_test
