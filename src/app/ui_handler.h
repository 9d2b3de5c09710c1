#pragma once
// What the UI thread does with each UiEvent, over a small window layer so the
// rules are tested without a display.

#include <cstdint>
#include <string>

#include "app/hud_layout.h"
#include "app/ui_event.h"

namespace app {

// The windows as the handler sees them; one implementation per toolkit.
class UiWindows {
 public:
  virtual ~UiWindows() = default;
  virtual void show_main() = 0;
  virtual bool main_minimized() = 0;
  virtual void restore_main() = 0;
  virtual void focus_main() = 0;  // only acts when visible, not minimized and not in front
  virtual void set_dark_title_bar(bool dark) = 0;

  virtual bool has_hud() = 0;
  // The HUD's page is made when it is first shown in a game and let go when
  // the game ends. A toolkit that keeps its page for the program's life does nothing.
  virtual void prepare_hud_page() {}
  virtual void release_hud_page() {}
  virtual void hide_hud() = 0;
  virtual double hud_scale_factor() = 0;
  virtual void screen_size(int32_t& width, int32_t& height) = 0;
  virtual void run_hud_script(const std::string& script) = 0;
  // Places the HUD on top at the layout's physical rectangle and shows it without activation.
  virtual void place_and_show_hud(const HudLayout& layout) = 0;

  virtual void quit_loop() = 0;
};

struct UiHandlerState {
  double hud_scale = 1.0;
  bool shown_once = false;
};

void ui_event_handler(UiHandlerState& state, const UiEvent& event, UiWindows& windows);

}  // namespace app
