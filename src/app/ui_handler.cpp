/*
 * Turns each UI event into calls on the window layer, remembering between events only the HUD
 * scale and whether the main window has been shown. Showing or hiding the HUD does nothing when
 * there is none.
 */
#include "app/ui_handler.h"

namespace app {

namespace {

void show_main_window(UiHandlerState& state, UiWindows& windows, bool only_once) {
  if (only_once && state.shown_once) return;
  // Set by either kind of show: a ShowMainWindow handled before the delayed ShowMainWindowOnce
  // makes the later one do nothing, even if the window was closed meanwhile.
  state.shown_once = true;
  windows.show_main();
  if (windows.main_minimized()) windows.restore_main();
  windows.focus_main();
}

void show_hud(const UiHandlerState& state, UiWindows& windows) {
  int32_t width = 0, height = 0;
  windows.screen_size(width, height);
  const HudLayout layout = compute_hud_layout(windows.hud_scale_factor(), width, height, state.hud_scale);
  windows.run_hud_script(hud_zoom_script(layout.zoom));
  windows.place_and_show_hud(layout);
}

}  // namespace

void ui_event_handler(UiHandlerState& state, const UiEvent& event, UiWindows& windows) {
  switch (event.kind) {
    case UiEventKind::ShowMainWindowOnce:
      show_main_window(state, windows, true);
      break;
    case UiEventKind::ShowMainWindow:
      show_main_window(state, windows, false);
      break;
    case UiEventKind::SetHudVisible:
      if (!windows.has_hud()) break;
      if (event.flag) {
        windows.prepare_hud_page();
        show_hud(state, windows);
      } else {
        windows.hide_hud();
      }
      break;
    case UiEventKind::SetHudScale:
      // Only stored: a HUD already on screen keeps its size until the next SetHudVisible with a
      // true flag.
      state.hud_scale = clamp_hud_scale(event.scale);
      break;
    case UiEventKind::SetDarkTitleBar:
      windows.set_dark_title_bar(event.flag);
      break;
    case UiEventKind::GameEnded:
      if (!windows.has_hud()) break;
      windows.hide_hud();
      windows.release_hud_page();
      break;
    case UiEventKind::Exit:
      windows.quit_loop();
      break;
  }
}

}  // namespace app
