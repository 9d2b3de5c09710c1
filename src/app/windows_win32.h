#pragma once
// The program's two top-level windows on Windows, apart from their web views.

#include <windows.h>

#include "app/hud_layout.h"

namespace app {

inline constexpr const wchar_t* kMainWindowClass = L"VorlinkTolvyMainWindow";
inline constexpr const wchar_t* kHudWindowClass = L"VorlinkTolvyHudWindow";
// Added to the HUD's extended style after creation: topmost, click-through,
// no taskbar button, never activated (0x080800A8).
inline constexpr DWORD kHudExtraExStyles =
    WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE;
// Immersive dark title bar (DWMWA_USE_IMMERSIVE_DARK_MODE).
inline constexpr DWORD kDwmDarkModeAttribute = 20;

// The window's DPI factor (1.0 at 96 dots per inch).
double window_scale_factor(HWND hwnd);

// The main window, hidden: titled, 1260 x 800 logical pixels inside, at least
// 900 x 600, light title bar, the program's icon. Its procedure sends every
// message first to `procedure` (the toolkit's), which may claim it.
using WindowHook = bool (*)(void* context, HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result);
HWND create_main_window(WindowHook hook, void* context);

// The HUD window, hidden: undecorated, 492 x 660 logical pixels, topmost,
// without a taskbar button, click-through and never activated.
HWND create_hud_window(WindowHook hook, void* context);

// Sets the immersive dark title bar on or off; failures are ignored.
void set_dark_title_bar(HWND hwnd, bool dark);

// Places the HUD topmost at the layout's physical rectangle and shows it
// without taking the focus.
void place_and_show_hud(HWND hud, const HudLayout& layout);

// Makes `hwnd` the foreground window when it is visible, not minimized and not
// already in front; where the system refuses, a left-Alt press and release
// comes before a second request.
void bring_to_front(HWND hwnd);

}  // namespace app
