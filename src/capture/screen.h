#pragma once
// The platform's copy of the screen behind capture_rect.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "capture/capture.h"
#include "config/config.h"

namespace capture {

// Copies a rectangle of the primary screen, called only with w and h of at
// least 1. Pixels outside the screen are black; the error text names the
// platform step that failed.
base::Result<CapturedImage> grab_screen(const config::ScreenRect& rect);

// From now on, where the platform can read one window's own contents, the
// copies come from the game's top-level window (told by `is_game_title`), so
// nothing drawn above the game is ever read: black while that window is
// hidden or closed, from the screen while none has been found. Returns, once
// per process, a line for the log when the platform cannot do it and the
// screen is read instead.
std::optional<std::string> follow_game_window(std::function<bool(std::string_view title)> is_game_title);

// The copies come from the screen again; the game's window is let go.
void stop_following_game_window();

}  // namespace capture
