#pragma once
// The window calls of the overlay, behind a small interface so the content
// operations can be checked against a recording window. Every call may come
// from any thread and is handed to the overlay thread; none of them fails.

#include <memory>

#include "base/channel.h"
#include "base/result.h"
#include "overlay/overlay_state.h"

namespace overlay {

class OverlayWindow {
 public:
  virtual ~OverlayWindow() = default;
  // Shown without taking the focus, above every other window.
  virtual void show_no_activate() = 0;
  // The whole window is painted again from the state.
  virtual void invalidate() = 0;
  virtual void hide() = 0;
  // The window is destroyed and the overlay thread ends; later calls do nothing.
  virtual void close() = 0;
};

using WindowReady = base::Result<std::shared_ptr<OverlayWindow>>;

// Body of the overlay thread (one per platform layer): creates the hidden,
// full-screen window painting `state`, sends it (or the error text) on
// `ready`, then runs the window's message loop until the window is closed.
void run_overlay_window(std::shared_ptr<SharedOverlayState> state, base::Sender<WindowReady> ready);

}  // namespace overlay
