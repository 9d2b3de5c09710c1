// The two pages in the real program's own web views (WebKitGTK) under the
// test's X server: they load, the main page draws the captured game's report
// and each view of its side bar, the HUD draws its guide when Tab is held in
// the game, and neither page records a script error (the web views write
// every console line, script errors included, to the program's standard error).

// GoogleTest and the harness first: X11's macros break their headers.
#include <gtest/gtest.h>

#include "app/program_harness.h"
#include "guided_game.h"
// Xlib's macros must come after the headers above.
#include "capture/test_window_linux.h"
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/window_facts.h"
#include "report_captured_game.h"
#include "support/x11_windows_linux.h"

namespace {

using namespace std::chrono_literals;

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// Distinct colours among them: a web view that drew nothing shows its one
// background colour.
size_t distinct_colours(Display* display, Window w) {
  const auto all = test_support::window_pixels(display, w);
  return std::set<unsigned long>(all.begin(), all.end()).size();
}

// A left click at (x, y) of the window, as the user makes it.
void click(Display* display, Window w, int x, int y) {
  int root_x = 0, root_y = 0;
  Window child;
  XTranslateCoordinates(display, w, DefaultRootWindow(display), x, y, &root_x, &root_y, &child);
  XTestFakeMotionEvent(display, -1, root_x, root_y, CurrentTime);
  XTestFakeButtonEvent(display, 1, True, CurrentTime);
  XTestFakeButtonEvent(display, 1, False, CurrentTime);
  XFlush(display);
}

// The lines a web view wrote for a script error or a console.error call.
std::vector<std::string> script_errors(const std::string& output) {
  std::vector<std::string> found;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.find("CONSOLE JS ERROR") != std::string::npos || line.find("CONSOLE ERROR") != std::string::npos) {
      found.push_back(line);
    }
  }
  return found;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

TEST(PagesInWebView, TheMainPageAndTheHudLoadAndDrawEveryViewWithoutAScriptError) {
  std::unique_ptr<Display, int (*)(Display*)> connection(XOpenDisplay(nullptr), XCloseDisplay);
  Display* display = connection.get();
  ASSERT_NE(display, nullptr) << "needs an X display";
  XSetErrorHandler(ignore_x_errors);
  program::ProgramScene scene;
  app::testing::CapturedGame game(scene.client.server());
  game.in_progress();
  auto vorlink = scene.start();
  ASSERT_TRUE(vorlink->started());
  ASSERT_TRUE(vorlink->wait_log("软件启动成功 | ")) << vorlink->log_text();

  Window main_window = 0, hud = 0;
  ASSERT_TRUE(program::wait_until(
      [&] {
        main_window = test_support::find_window_titled(display, DefaultRootWindow(display), app::kMainWindowTitle);
        hud = test_support::find_window_titled(display, DefaultRootWindow(display), app::kHudWindowTitle);
        return main_window && hud;
      },
      20s));
  // The report of ten players reaches the panel, and the page has drawn.
  ASSERT_TRUE(program::wait_until(
      [] {
        auto report = nlohmann::json::parse(program::panel_get("/api/match").body, nullptr, false);
        return report.is_object() && report["blue_team"].size() == 5 && report["red_team"].size() == 5;
      },
      30s))
      << vorlink->log_text();
  // Software drawing of the first page can take long on a loaded machine.
  size_t colours = 0;
  ASSERT_TRUE(program::wait_until(
      [&] {
        colours = distinct_colours(display, main_window);
        return colours >= 32;
      },
      90s))
      << "the main window shows " << colours << " colours\n" << vorlink->stderr_text();
  // A few of the page's 900 ms polls with the report in place: drawing the
  // cards, the title pills and the status all run.
  std::this_thread::sleep_for(3s);

  // Every view of the side bar in turn (its items, top to bottom, 38.5 px
  // apart from y 120 in the 1260 x 800 window), then back to the report:
  // each click must change what the window shows.
  for (int item : {1, 2, 3, 4, 5, 0}) {
    const auto before = test_support::window_pixels(display, main_window);
    click(display, main_window, 80, 120 + item * 385 / 10);
    EXPECT_TRUE(program::wait_until([&] { return test_support::window_pixels(display, main_window) != before; }, 30s))
        << "side bar item " << item << " changed nothing";
    std::this_thread::sleep_for(1500ms);  // a poll or two with the view shown
  }

  // The HUD's page is made at the first Tab in the game, over the game in front.
  test_x11::TestWindow game_window(0, 0, 1920, 1080, "League of Legends (TM) Client");
  game_window.focus();
  scene.start_game(program::game_with_a_guide());
  ASSERT_TRUE(vorlink->wait_log("[对局开始] 模式=")) << vorlink->log_text();
  const KeyCode tab = XKeysymToKeycode(display, XK_Tab);
  XTestFakeKeyEvent(display, tab, True, CurrentTime);
  XFlush(display);
  colours = 0;
  EXPECT_TRUE(program::wait_until(
      [&] {
        colours = distinct_colours(display, hud);
        return colours >= 16;
      },
      60s))
      << "the HUD shows " << colours << " colours\n" << vorlink->log_text();
  std::this_thread::sleep_for(2s);  // a poll or two of the HUD's page
  XTestFakeKeyEvent(display, tab, False, CurrentTime);
  XFlush(display);
  connection.reset();

  EXPECT_TRUE(vorlink->running()) << vorlink->log_text();
  vorlink->stop();
  const auto errors = script_errors(vorlink->stdout_text() + vorlink->stderr_text());
  EXPECT_TRUE(errors.empty()) << joined(errors);
}

}  // namespace
