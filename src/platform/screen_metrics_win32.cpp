#include <windows.h>

#include "platform/screen_metrics.h"

namespace platform {

// Physical pixels once the process is per-monitor DPI aware (see dpi.h).
ScreenSize primary_screen_size() {
  return ScreenSize{GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

}  // namespace platform
