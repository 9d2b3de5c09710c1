#include <mutex>

#include "base/unicode.h"
#include "ingame_chat/ingame_chat.h"

namespace ingame_chat {
namespace {

constexpr base::Millis kEnterHold{30};
constexpr base::Millis kChatOpenSettle{110};
constexpr base::Millis kPerUnit{2};
constexpr base::Millis kBeforeSend{80};
constexpr base::Millis kBetweenLines{260};

// Two requests typing at once would interleave their keystrokes and garble
// both lines, so the whole process types one request at a time.
std::mutex& typing_lock() {
  static std::mutex lock;
  return lock;
}

void press_enter(KeyInjector& injector, base::Sleeper& sleeper) {
  injector.send_input(std::span(&kEnterDown, 1));
  sleeper.sleep_for(kEnterHold);
  injector.send_input(std::span(&kEnterUp, 1));
}

// A character outside the basic plane is typed as its two UTF-16 units.
void type_character(char32_t c, KeyInjector& injector, base::Sleeper& sleeper) {
  char16_t units[2];
  size_t count = 0;
  if (c >= 0x10000) {
    units[count++] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
    units[count++] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
  } else {
    units[count++] = static_cast<char16_t>(c);
  }
  for (size_t i = 0; i < count; ++i) {
    const KeyInput pair[2] = {unit_down(units[i]), unit_up(units[i])};
    injector.send_input(pair);
    sleeper.sleep_for(kPerUnit);
  }
}

// One line; false when typing must stop because the game is no longer in front.
bool type_line(const std::string& line, KeyInjector& injector,
               const std::function<bool()>& game_in_front, base::Sleeper& sleeper) {
  if (!game_in_front()) return false;
  press_enter(injector, sleeper);
  sleeper.sleep_for(kChatOpenSettle);
  for (char32_t c : base::utf8_decode(line)) {
    if (!game_in_front()) return false;
    type_character(c, injector, sleeper);
  }
  sleeper.sleep_for(kBeforeSend);
  if (!game_in_front()) return false;
  press_enter(injector, sleeper);
  return true;
}

}  // namespace

void send_chat_lines(const std::vector<std::string>& lines, KeyInjector& injector,
                     const std::function<bool()>& game_in_front, base::Sleeper& sleeper) {
  std::lock_guard lock(typing_lock());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!type_line(lines[i], injector, game_in_front, sleeper)) return;
    if (i + 1 < lines.size()) sleeper.sleep_for(kBetweenLines);
  }
}

void send_chat_lines(const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  auto injector = make_key_injector();
  send_chat_lines(lines, *injector, is_lol_game_foreground, base::system_sleeper());
}

}  // namespace ingame_chat
