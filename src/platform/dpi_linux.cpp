#include "platform/dpi.h"

namespace platform {

// X11 has no per-process DPI mode: GTK reads the monitor scale itself.
void request_per_monitor_dpi_awareness() {}

}  // namespace platform
