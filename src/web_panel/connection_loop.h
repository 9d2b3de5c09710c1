#pragma once
// The panel server's connections: one thread watches every connection until
// its request head is complete; only then does a handler thread take it.

#include <chrono>
#include <cstddef>

#include "platform/socket.h"
#include "web_panel/server.h"

namespace web_panel {

struct LoopLimits {
  // Handler threads at once; complete heads beyond them wait for one.
  size_t max_handlers = 64;
  // Connections held at once, waiting for their heads or for a handler;
  // beyond it the oldest are closed first.
  size_t max_open = 4096;
  // Bytes of unfinished heads held at once; beyond it the oldest are closed first.
  size_t max_buffered = 64 * 1024 * 1024;
};

// The most connections to hold open, from the descriptor limit (raised to its
// hard limit): near it, leaving room for everything else the program opens.
size_t default_max_open();

// Serves the listener for the life of the program: each time it is ready,
// every waiting connection is accepted (up to `max_open` of them at once).
// `base` is what every connection is handed, except the database, which is
// taken at accept time.
[[noreturn]] void run_connection_loop(platform::Listener listener, platform::ReadinessSet set,
                                      platform::Waker waker, ConnContext base, LoopLimits limits);

}  // namespace web_panel
