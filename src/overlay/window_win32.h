#pragma once
// The overlay window on Windows: a layered, click-through, topmost tool
// window over the primary screen whose magenta pixels are transparent.

#include <windows.h>

namespace overlay {

inline constexpr const wchar_t* kWindowClass = L"VorlinkTolvyOverlayClass";
inline constexpr const wchar_t* kWindowTitle = L"VorlinkTolvyOverlay";
inline constexpr DWORD kWindowExStyles =
    WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_TOOLWINDOW | WS_EX_LAYERED | WS_EX_NOACTIVATE;
inline constexpr COLORREF kWindowKeyColor = RGB(255, 0, 255);

// The overlay class's window procedure: paints the state the window was made
// for, and ends the overlay thread's message loop when the window is destroyed.
LRESULT CALLBACK wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

}  // namespace overlay
