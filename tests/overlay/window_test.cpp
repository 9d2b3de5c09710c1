// The real overlay window over a stand-in game, one body for both platforms
// (X11 under Xvfb, Win32 under Wine); game_screen_<platform>.h gives each
// platform's game window and screen reading.

#include <gtest/gtest.h>

#include <iostream>
#include <vector>

#include "overlay/overlay.h"
#include "overlay/overlay_fixtures.h"
#include "overlay/paint.h"

#ifdef _WIN32
#include "overlay/game_screen_win32.h"
#else
#include "overlay/game_screen_linux.h"
#endif

namespace overlay::screen_test {
namespace {

constexpr Color kPanel = rgb(0x141C26);
constexpr Color kGoldPen = rgb(0xFFC824);
constexpr Color kCalibrationFill = rgb(0x181820);

// The box of one badge in the middle of the screen, and a point inside it
// below its texts and above its pen.
struct Shown {
  Box box;
  Point inside;
};
Shown show_centred_badge(const OverlayHandle& overlay, Size size) {
  const std::vector<BadgeItem> badges = {fixtures::badge(
      "S+", "珠光护手", ScreenRect{size.width / 2 - 150, size.height / 2 - 24, 300, 48}, size.height / 2 + 60)};
  overlay.show_badges("疾风剑豪", false, badges, std::nullopt);
  OverlayState expected;
  apply_show_badges(expected, "疾风剑豪", false, badges, std::nullopt);
  const Box box = std::get<RoundRect>(paint(expected, size).ops[1]).box;
  return Shown{box, Point{(box.left + box.right) / 2, box.bottom - 5}};
}

void settle(std::chrono::milliseconds wait) {
  eventually([] { return false; }, wait);
}

TEST_F(GameScreen, BadgesAreOnScreenAndClicksReachTheGameBelow) {
  auto spawned = OverlayHandle::spawn();
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  const OverlayHandle& overlay = *spawned;
  ASSERT_EQ(overlay_count(), 1u);
  EXPECT_FALSE(overlay_visible());  // created hidden

  const Shown badge = show_centred_badge(overlay, size);
  const Point inside = badge.inside;
  ASSERT_TRUE(eventually([&] { return screen_at(inside.x, inside.y) == kPanel; }))
      << to_hex(screen_at(inside.x, inside.y));
  EXPECT_TRUE(overlay_visible());
  EXPECT_EQ(screen_at(badge.box.left, (badge.box.top + badge.box.bottom) / 2), kGoldPen);  // the pen of "S+"
  // Magenta parts are cut away: the game shows through.
  EXPECT_EQ(screen_at(size.width / 2, 5), kGameColor);
  EXPECT_EQ(screen_at(badge.box.right + 3, inside.y), kGameColor);

  // A click on the badge goes to the game, at the same place; the overlay never takes the focus.
  expect_input_goes_to_game(inside);
  const auto press = press_reaching_game(inside.x, inside.y);
  ASSERT_TRUE(press.has_value()) << "the click did not reach the window below";
  EXPECT_EQ(press->x, inside.x);
  EXPECT_EQ(press->y, inside.y);
  EXPECT_FALSE(overlay_focused());

  overlay.hide();
  EXPECT_TRUE(eventually([&] { return !overlay_visible() && screen_at(inside.x, inside.y) == kGameColor; }));

  overlay.show_calibration({{"card1", ScreenRect{100, 100, 300, 60}}});
  EXPECT_TRUE(eventually([&] { return screen_at(385, 150) == kCalibrationFill; })) << to_hex(screen_at(385, 150));
  EXPECT_EQ(screen_at(inside.x, inside.y), kGameColor);  // the badge is gone

  overlay.close();
  EXPECT_TRUE(eventually([&] { return overlay_count() == 0; }));
  overlay.close();
  overlay.show_champ_select({fixtures::rank_row("亚索", 55.0f, 1, true)});
  overlay.hide();
  EXPECT_EQ(overlay_count(), 0u);
}

TEST_F(GameScreen, UnusableStatePaintsNothing) {
  auto state = std::make_shared<SharedOverlayState>();
  auto spawned = spawn_with(state, &run_overlay_window);
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  state->mark_unusable();
  spawned->show_calibration({{"card1", ScreenRect{100, 100, 300, 60}}});
  ASSERT_EQ(overlay_count(), 1u);
  ASSERT_TRUE(eventually([&] { return overlay_visible(); }));
  settle(300ms);
  EXPECT_EQ(screen_at(385, 150), kGameColor);
  EXPECT_EQ(screen_at(100, 100), kGameColor);
  spawned->close();
  EXPECT_TRUE(eventually([&] { return overlay_count() == 0; }));
}

// The overlay stays above every other window, also above one brought to the
// front or shown after it (as the game is raised when a card is clicked).
TEST_F(GameScreen, StaysAboveWindowsBroughtToTheFrontLater) {
  auto spawned = OverlayHandle::spawn();
  ASSERT_TRUE(spawned.ok()) << spawned.error();
  const Point inside = show_centred_badge(*spawned, size).inside;
  ASSERT_TRUE(eventually([&] { return screen_at(inside.x, inside.y) == kPanel; }));
  settle(300ms);  // the overlay has handled the events of its own showing

  struct Case {
    const char* what;
    void (GameScreen::*cover)();
    bool screen_checked;
  };
  const Case cases[] = {
      {"the game in front", &GameScreen::bring_game_to_front, true},
      {"a new window shown", &GameScreen::show_cover, screen_keeps_overlay_above_new_windows()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    (this->*c.cover)();
    EXPECT_TRUE(eventually([&] { return overlay_stacked_on_top(); }, 2000ms));
    if (!c.screen_checked) {
      std::cout << "[   NOTE   ] Wine stacks a window shown later above the overlay on the X screen; " << c.what
                << ": screen not checked\n";
      continue;
    }
    EXPECT_TRUE(eventually([&] { return screen_at(inside.x, inside.y) == kPanel; }, 2000ms))
        << to_hex(screen_at(inside.x, inside.y));
  }
  remove_cover();
  spawned->close();
  EXPECT_TRUE(eventually([&] { return overlay_count() == 0; }));
}

}  // namespace
}  // namespace overlay::screen_test
