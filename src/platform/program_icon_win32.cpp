#include "platform/program_icon_win32.h"

namespace platform {

namespace {

constexpr UINT kDefaultDpi = 96;
constexpr int kLoadIconMetricSmall = 0;  // LIM_SMALL

// Per-DPI metrics exist from Windows 10 1607 on and LoadIconMetric only in
// version 6 of the common controls: both are looked up at run time.
using GetSystemMetricsForDpiFn = int(WINAPI*)(int, UINT);
using GetDpiForSystemFn = UINT(WINAPI*)();
using LoadIconMetricFn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, HICON*);

template <class Fn>
Fn function_of(HMODULE module, const char* name) {
  return module ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name))) : nullptr;
}

HMODULE user32() { return GetModuleHandleW(L"user32.dll"); }

}  // namespace

UINT system_dpi() {
  static const auto for_system = function_of<GetDpiForSystemFn>(user32(), "GetDpiForSystem");
  if (for_system) {
    if (const UINT dpi = for_system()) return dpi;
  }
  HDC screen = GetDC(nullptr);
  const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
  if (screen) ReleaseDC(nullptr, screen);
  return dpi > 0 ? static_cast<UINT>(dpi) : kDefaultDpi;
}

int icon_side(IconKind kind, UINT dpi) {
  if (dpi == 0) dpi = kDefaultDpi;
  const int metric = kind == IconKind::Small ? SM_CXSMICON : SM_CXICON;
  static const auto for_dpi = function_of<GetSystemMetricsForDpiFn>(user32(), "GetSystemMetricsForDpi");
  if (for_dpi) {
    if (const int side = for_dpi(metric, dpi); side > 0) return side;
  }
  // The plain metric is the system DPI's: scale it to the one asked for.
  const int at_system = GetSystemMetrics(metric);
  const int base = at_system > 0 ? MulDiv(at_system, kDefaultDpi, static_cast<int>(system_dpi()))
                                 : (kind == IconKind::Small ? 16 : 32);
  return MulDiv(base, static_cast<int>(dpi), kDefaultDpi);
}

HICON load_program_icon(HINSTANCE module, IconKind kind, UINT dpi) {
  const int side = icon_side(kind, dpi);
  // Not LR_SHARED: a shared icon keeps the size it was first loaded at.
  return static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, side, side, 0));
}

HICON load_tray_icon(HINSTANCE module) {
  // The executable's manifest asks for version 6, so this name finds it.
  static const HMODULE common_controls = LoadLibraryW(L"comctl32.dll");
  static const auto load_metric = function_of<LoadIconMetricFn>(common_controls, "LoadIconMetric");
  HICON icon = nullptr;
  if (load_metric && SUCCEEDED(load_metric(module, MAKEINTRESOURCEW(1), kLoadIconMetricSmall, &icon)) && icon) {
    return icon;
  }
  if ((icon = load_program_icon(module, IconKind::Small, system_dpi()))) return icon;
  return LoadIconW(nullptr, IDI_APPLICATION);  // null when even that is missing
}

}  // namespace platform
