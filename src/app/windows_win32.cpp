#include "app/windows_win32.h"

#include <dwmapi.h>

#include <cmath>
#include <utility>

#include "app/window_facts.h"
#include "platform/program_icon_win32.h"
#include "platform/wide_text_win32.h"

namespace app {

namespace {

// Per-monitor DPI calls exist from Windows 10 1607 on: looked up at run time.
using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
using AdjustForDpiFn = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

template <class Fn>
Fn user32_function(const char* name) {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  return user32 ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

UINT window_dpi(HWND hwnd) {
  static const auto get_dpi = user32_function<GetDpiForWindowFn>("GetDpiForWindow");
  if (get_dpi && hwnd) {
    if (UINT dpi = get_dpi(hwnd)) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : 96;
}

int scaled(int logical, UINT dpi) { return MulDiv(logical, static_cast<int>(dpi), 96); }

// The outer size of a window whose client area is `width` x `height` physical pixels.
SIZE outer_size(HWND hwnd, int width, int height) {
  RECT rect{0, 0, width, height};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(hwnd, GWL_EXSTYLE));
  static const auto adjust = user32_function<AdjustForDpiFn>("AdjustWindowRectExForDpi");
  if (!adjust || !adjust(&rect, style, FALSE, ex_style, window_dpi(hwnd))) {
    AdjustWindowRectEx(&rect, style, FALSE, ex_style);
  }
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

// The title-bar and taskbar icons drawn for `dpi`; the ones they replace are freed.
void set_program_icons(HWND hwnd, UINT dpi) {
  HINSTANCE module = GetModuleHandleW(nullptr);
  const std::pair<WPARAM, platform::IconKind> kinds[] = {{ICON_BIG, platform::IconKind::Large},
                                                          {ICON_SMALL, platform::IconKind::Small}};
  for (const auto& [which, kind] : kinds) {
    HICON icon = platform::load_program_icon(module, kind, dpi);
    if (!icon) continue;
    const auto previous = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_SETICON, which, reinterpret_cast<LPARAM>(icon)));
    if (previous && previous != icon) DestroyIcon(previous);
  }
}

struct WindowContext {
  WindowHook hook = nullptr;
  void* context = nullptr;
  bool is_hud = false;
};

WindowContext* context_of(HWND hwnd) { return reinterpret_cast<WindowContext*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  WindowContext* window = context_of(hwnd);
  if (message == WM_NCDESTROY && window) {
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    delete window;
    return DefWindowProcW(hwnd, message, wparam, lparam);
  }
  if (window && window->hook) {
    LRESULT result = 0;
    if (window->hook(window->context, hwnd, message, wparam, lparam, result)) return result;
  }
  const bool hud = window && window->is_hud;
  switch (message) {
    case WM_GETMINMAXINFO:
      if (window && !hud) {
        const UINT dpi = window_dpi(hwnd);
        const SIZE least = outer_size(hwnd, scaled(kMainWindowMinWidth, dpi), scaled(kMainWindowMinHeight, dpi));
        auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
        info->ptMinTrackSize.x = least.cx;
        info->ptMinTrackSize.y = least.cy;
        return 0;
      }
      break;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lparam);
      SetWindowPos(hwnd, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      set_program_icons(hwnd, HIWORD(wparam));  // the new DPI, the same on both axes
      return 0;
    }
    case WM_CLOSE:
      // Closing the main window only hides it; the HUD is never closed.
      if (window) {
        if (!hud) ShowWindow(hwnd, SW_HIDE);
        return 0;
      }
      break;
    case WM_MOUSEACTIVATE:
      if (hud) return MA_NOACTIVATE;
      break;
    case WM_NCHITTEST:
      if (hud) return HTTRANSPARENT;
      break;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void register_class(const wchar_t* name, HBRUSH background) {
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = &window_proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hbrBackground = background;
  window_class.lpszClassName = name;
  RegisterClassExW(&window_class);  // a second registration fails harmlessly
}

HWND create_window(const wchar_t* window_class, const char* title, DWORD style, DWORD ex_style, bool is_hud,
                   WindowHook hook, void* context) {
  // Freed at WM_NCDESTROY, which follows WM_NCCREATE even when creation fails
  // later; a creation refused before WM_NCCREATE leaves this small record behind.
  auto* window = new WindowContext{hook, context, is_hud};
  HWND hwnd = CreateWindowExW(ex_style, window_class, platform::widen(title).c_str(), style, CW_USEDEFAULT,
                              CW_USEDEFAULT, 640, 480, nullptr, nullptr, GetModuleHandleW(nullptr), window);
  return hwnd;
}

}  // namespace

double window_scale_factor(HWND hwnd) { return window_dpi(hwnd) / 96.0; }

HWND create_main_window(WindowHook hook, void* context) {
  register_class(kMainWindowClass, reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1));
  HWND hwnd = create_window(kMainWindowClass, kMainWindowTitle, WS_OVERLAPPEDWINDOW, 0, false, hook, context);
  if (!hwnd) return nullptr;
  const UINT dpi = window_dpi(hwnd);
  const SIZE size = outer_size(hwnd, scaled(kMainWindowWidth, dpi), scaled(kMainWindowHeight, dpi));
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  set_dark_title_bar(hwnd, false);
  set_program_icons(hwnd, window_dpi(hwnd));
  return hwnd;
}

HWND create_hud_window(WindowHook hook, void* context) {
  // Black (all zero) pixels under the blur-behind set below are see-through;
  // the page draws over them with its transparent background.
  register_class(kHudWindowClass, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  HWND hwnd = create_window(kHudWindowClass, kHudWindowTitle, WS_POPUP, WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, true,
                            hook, context);
  if (!hwnd) return nullptr;
  const UINT dpi = window_dpi(hwnd);
  SetWindowPos(hwnd, HWND_TOPMOST, 0, 0, scaled(kHudWindowWidth, dpi), scaled(kHudWindowHeight, dpi),
               SWP_NOMOVE | SWP_NOACTIVATE);
  // Click-through, then the styles that keep it on top, out of the taskbar and unfocused.
  const LONG_PTR ex_style = GetWindowLongPtrW(hwnd, GWL_EXSTYLE);
  SetWindowLongPtrW(hwnd, GWL_EXSTYLE, ex_style | kHudExtraExStyles);
  // A layered window shows nothing until its attributes are set: fully opaque
  // here; the see-through parts come from the composition below.
  SetLayeredWindowAttributes(hwnd, 0, 255, LWA_ALPHA);
  DWM_BLURBEHIND blur{};
  blur.dwFlags = DWM_BB_ENABLE | DWM_BB_BLURREGION;
  blur.fEnable = TRUE;
  blur.hRgnBlur = CreateRectRgn(0, 0, -1, -1);  // an empty region: per-pixel alpha, no blur
  DwmEnableBlurBehindWindow(hwnd, &blur);
  if (blur.hRgnBlur) DeleteObject(blur.hRgnBlur);
  return hwnd;
}

void set_dark_title_bar(HWND hwnd, bool dark) {
  const BOOL value = dark ? TRUE : FALSE;
  DwmSetWindowAttribute(hwnd, kDwmDarkModeAttribute, &value, sizeof value);
}

void place_and_show_hud(HWND hud, const HudLayout& layout) {
  SetWindowPos(hud, HWND_TOPMOST, layout.x, layout.y, layout.width, layout.height, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  ShowWindow(hud, SW_SHOWNOACTIVATE);
}

void bring_to_front(HWND hwnd) {
  if (!IsWindowVisible(hwnd) || IsIconic(hwnd) || GetForegroundWindow() == hwnd) return;
  if (SetForegroundWindow(hwnd)) return;
  // Windows lets a process take the foreground right after a key event it made.
  INPUT alt[2] = {};
  alt[0].type = alt[1].type = INPUT_KEYBOARD;
  alt[0].ki.wVk = alt[1].ki.wVk = VK_LMENU;
  alt[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, alt, sizeof(INPUT));
  SetForegroundWindow(hwnd);
}

}  // namespace app
