#pragma once

namespace platform {

// Declares the process per-monitor DPI aware (version 2) where the system has
// such a setting; a refusal is ignored.
void request_per_monitor_dpi_awareness();

}  // namespace platform
