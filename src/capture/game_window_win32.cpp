// On Windows the screen copy is a plain BitBlt, which never sees the layered
// overlay: the screen is read as it is, game or not.

#include "capture/screen.h"

namespace capture {

std::optional<std::string> follow_game_window(std::function<bool(std::string_view)>) { return std::nullopt; }

void stop_following_game_window() {}

}  // namespace capture
