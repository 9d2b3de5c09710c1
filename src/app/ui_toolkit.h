#pragma once
// The UI thread's windows and event loop, one implementation per toolkit.
// Only the thread that created the toolkit may call it; other threads use the proxy.

#include <memory>
#include <string>

#include "app/ui_event.h"
#include "base/result.h"

namespace app {

struct WindowPages {
  std::string main_url;
  std::string hud_url;
};

class UiToolkit {
 public:
  virtual ~UiToolkit() = default;

  // Initialises the toolkit on the calling thread; the error says why it can't.
  static base::Result<std::unique_ptr<UiToolkit>> create();

  virtual UiProxy proxy() = 0;
  // The main window, hidden; its close request only hides it.
  virtual base::Result<void> create_main_window() = 0;
  // The main page in a web view on the main window, sharing one data folder with the HUD.
  virtual base::Result<void> create_main_web_view(const std::string& url) = 0;
  // The HUD window and its transparent web view; the error says which could
  // not be built (the program then runs without a HUD).
  virtual base::Result<void> create_hud(const std::string& url) = 0;
  virtual void show_error_box(const std::string& caption, const std::string& text) = 0;
  // Runs the event loop until an exit event; returns the exit code.
  virtual int run_event_loop() = 0;
};

}  // namespace app
