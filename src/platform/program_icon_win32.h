#pragma once
// The program's own icon (resource 1 of the executable) drawn for the DPI it
// is shown at, rather than one fixed size shrunk or stretched by the system.

#include <windows.h>

namespace platform {

enum class IconKind { Small, Large };

// The side in pixels of a small (title bar, tray) or large (taskbar, Alt+Tab)
// icon at `dpi`, as the system sizes them.
int icon_side(IconKind kind, UINT dpi);

// The program icon at `dpi`, or null when `module` has none. The caller owns
// it (DestroyIcon).
HICON load_program_icon(HINSTANCE module, IconKind kind, UINT dpi);

// The notification-area icon: the shell's small icon at the current DPI
// (LoadIconMetric), else the program icon at the system DPI, else the
// system's application icon.
HICON load_tray_icon(HINSTANCE module);

// The DPI the system draws at outside any per-monitor window.
UINT system_dpi();

}  // namespace platform
