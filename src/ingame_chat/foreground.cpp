/*
 * Decides whether the game is in front by clipping the foreground window's title and searching it
 * for a fixed, case-sensitive text.
 */
#include "base/unicode.h"
#include "ingame_chat/ingame_chat.h"

namespace ingame_chat {
namespace {

constexpr size_t kTitleUnits = 255;  // a 256-unit buffer keeps one for the terminator

}  // namespace

bool is_lol_game_title(std::string_view title) {
  return title.find("League of Legends") != std::string_view::npos;
}

std::string clip_window_title(std::string_view raw) {
  std::string out;
  size_t units = 0;
  size_t pos = 0;
  while (pos < raw.size()) {
    const char32_t c = base::next_scalar(raw, pos);
    units += c >= 0x10000 ? 2 : 1;
    // With 254 units used, a character needing two would make 256, so it is dropped whole and the
    // title ends at 254.
    if (units > kTitleUnits) break;
    base::utf8_append(out, c);
  }
  return out;
}

bool is_lol_game_foreground() { return is_lol_game_title(clip_window_title(foreground_window_title())); }

}  // namespace ingame_chat
