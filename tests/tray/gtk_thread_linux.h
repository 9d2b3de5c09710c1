#pragma once
// The GTK UI thread of a test program: gtk_init and gtk_main on a thread of
// their own, as the program's UI thread runs them, started once per process.

#include <gtk/gtk.h>

#include <chrono>
#include <future>
#include <thread>

namespace tray::testing {

// True once the loop runs; false when GTK cannot start (no display).
inline bool start_gtk_thread() {
  static const bool running = [] {
    std::promise<bool> started;
    auto result = started.get_future();
    std::thread([&started] {
      if (!gtk_init_check(nullptr, nullptr)) {
        started.set_value(false);
        return;
      }
      g_idle_add(
          [](gpointer data) -> gboolean {
            static_cast<std::promise<bool>*>(data)->set_value(true);
            return G_SOURCE_REMOVE;
          },
          &started);
      gtk_main();
    }).detach();
    return result.get();
  }();
  return running;
}

// Waits until `condition` holds, up to `limit`.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace tray::testing
