#pragma once

#include <cstdint>

namespace app {

// Asks the running copy on 127.0.0.1:`port` to show its main window: one GET,
// 250 ms to connect and 400 ms to read; the outcome is not examined.
void send_show_request(uint16_t port);

}  // namespace app
