#include <windows.h>

#include "platform/dpi.h"

namespace platform {

namespace {
// DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2; the call exists from Windows 10
// 1703 on, so it is looked up at run time.
const HANDLE kPerMonitorAwareV2 = reinterpret_cast<HANDLE>(static_cast<INT_PTR>(-4));
using SetAwarenessContext = BOOL(WINAPI*)(HANDLE);
}  // namespace

void request_per_monitor_dpi_awareness() {
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  if (!user32) return;
  auto set_context = reinterpret_cast<SetAwarenessContext>(
      reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDpiAwarenessContext")));
  if (set_context) set_context(kPerMonitorAwareV2);
}

}  // namespace platform
