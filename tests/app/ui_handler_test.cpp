/*
 * Drives app::ui_event_handler with a fake window layer that writes most calls down as short
 * words, so a test can compare the effects and their order with an expected list. Each test passes
 * one UiHandlerState through all its events, since what an earlier event did decides what a later
 * one does. The fake answers the handler's questions (is there a HUD, is the main window
 * minimized) from plain fields that a test sets between events. No real window is made.
 */
#include "app/ui_handler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class FakeWindows : public app::UiWindows {
 public:
  std::vector<std::string> calls;
  bool minimized = false;
  bool hud = true;
  app::HudLayout last_layout;

  void show_main() override { calls.push_back("show"); }
  bool main_minimized() override { return minimized; }
  // Clears the flag as a real restore would, so a later show in the same test finds the window
  // unminimized.
  void restore_main() override {
    minimized = false;
    calls.push_back("restore");
  }
  void focus_main() override { calls.push_back("focus"); }
  void set_dark_title_bar(bool dark) override { calls.push_back(dark ? "dark" : "light"); }
  bool has_hud() override { return hud; }
  void hide_hud() override { calls.push_back("hide_hud"); }
  void prepare_hud_page() override { calls.push_back("prepare_hud"); }
  void release_hud_page() override { calls.push_back("release_hud"); }
  double hud_scale_factor() override { return 1.0; }
  void screen_size(int32_t& w, int32_t& h) override {
    w = 1920;
    h = 1080;
  }
  // Keeps six characters from offset 43, where the zoom number stands, for example "0.7649". If
  // the script text before the number changes length, this offset must change too; substr throws
  // on a script shorter than 43 characters.
  void run_hud_script(const std::string& script) override { calls.push_back("script " + script.substr(43, 6)); }
  void place_and_show_hud(const app::HudLayout& layout) override {
    last_layout = layout;
    calls.push_back("place_hud");
  }
  void quit_loop() override { calls.push_back("quit"); }
};

using app::UiEvent;

}  // namespace

TEST(UiEventHandler, ShowOnceActsOnlyTheFirstTime) {
  FakeWindows windows;
  app::UiHandlerState state;
  app::ui_event_handler(state, UiEvent::show_main_window_once(), windows);
  app::ui_event_handler(state, UiEvent::show_main_window_once(), windows);
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"show", "focus"}));
}

TEST(UiEventHandler, ShowAgainAfterHideAndRestoreWhenMinimized) {
  FakeWindows windows;
  app::UiHandlerState state;
  app::ui_event_handler(state, UiEvent::show_main_window(), windows);
  // The user closed (hid) the window: show-once no longer acts, show does.
  app::ui_event_handler(state, UiEvent::show_main_window_once(), windows);
  // Set after the first show, so "restore" appears in the second show alone, between "show" and
  // "focus".
  windows.minimized = true;
  app::ui_event_handler(state, UiEvent::show_main_window(), windows);
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"show", "focus", "show", "restore", "focus"}));
}

TEST(UiEventHandler, ScaleIsClampedAndAppliedAtTheNextShow) {
  FakeWindows windows;
  app::UiHandlerState state;
  app::ui_event_handler(state, UiEvent::set_hud_scale(2.0f), windows);
  // 2.0 is clamped to 1.3f, which widened to double is 1.2999999523162842; a plain 1.3 would not
  // compare equal.
  EXPECT_DOUBLE_EQ(state.hud_scale, 1.2999999523162842);
  EXPECT_TRUE(windows.calls.empty());
  app::ui_event_handler(state, UiEvent::set_hud_scale(1.0f), windows);
  app::ui_event_handler(state, UiEvent::set_hud_visible(true), windows);
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"prepare_hud", "script 0.7649", "place_hud"}));
  EXPECT_EQ(windows.last_layout.x, 1534);
  app::ui_event_handler(state, UiEvent::set_hud_visible(false), windows);
  EXPECT_EQ(windows.calls.back(), "hide_hud");
}

TEST(UiEventHandler, WithoutHudTheHudEventsDoNothing) {
  FakeWindows windows;
  windows.hud = false;
  app::UiHandlerState state;
  app::ui_event_handler(state, UiEvent::set_hud_visible(true), windows);
  app::ui_event_handler(state, UiEvent::set_hud_visible(false), windows);
  // has_hud is not recorded, so the handler may ask it and the list still stays empty.
  app::ui_event_handler(state, UiEvent::game_ended(), windows);
  EXPECT_TRUE(windows.calls.empty());
}

// Its page is made before the HUD is first drawn, and let go (hidden first) when the game ends.
TEST(UiEventHandler, TheHudPageIsMadeForAShowAndLetGoAtTheGamesEnd) {
  FakeWindows windows;
  app::UiHandlerState state;
  app::ui_event_handler(state, UiEvent::set_hud_visible(true), windows);
  app::ui_event_handler(state, UiEvent::set_hud_visible(false), windows);
  app::ui_event_handler(state, UiEvent::game_ended(), windows);
  // The second "hide_hud" comes from game_ended, which hides the HUD before releasing its page
  // even when it is already hidden.
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"prepare_hud", "script 0.7649", "place_hud", "hide_hud",
                                                     "hide_hud", "release_hud"}));
}

TEST(UiEventHandler, TitleBarAndExit) {
  FakeWindows windows;
  app::UiHandlerState state;
  app::ui_event_handler(state, UiEvent::set_dark_title_bar(true), windows);
  app::ui_event_handler(state, UiEvent::set_dark_title_bar(false), windows);
  app::ui_event_handler(state, UiEvent::exit(), windows);
  EXPECT_EQ(windows.calls, (std::vector<std::string>{"dark", "light", "quit"}));
}
