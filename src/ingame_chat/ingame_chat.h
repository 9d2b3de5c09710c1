#pragma once
// Typing short report lines into the game's chat, and the foreground test
// that also gates screen recognition.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/clock.h"
#include "sgp/records.h"

namespace ingame_chat {

// True when the foreground window's title contains "League of Legends".
bool is_lol_game_foreground();

// Types the lines into the game chat, one after the other, paced as the game
// expects. Stops at once when the game leaves the foreground. Requests from
// several threads are typed one after the other, never interleaved.
void send_chat_lines(const std::vector<std::string>& lines);

// One line per player of the own team (mine) or of the enemy team.
std::vector<std::string> format_team_lines(const sgp::MatchPanelSnapshot& snapshot, bool mine);

// --- What the operations above are built from. ---

// The case-sensitive title test.
bool is_lol_game_title(std::string_view title);

// A title as a 256-unit UTF-16 buffer reads it: at most 255 UTF-16 units,
// invalid UTF-8 replaced by U+FFFD, a character never split.
std::string clip_window_title(std::string_view raw);

// One keyboard event, as a Windows keyboard INPUT record carries it.
struct KeyInput {
  uint16_t virtual_key = 0;
  uint16_t scan_code = 0;
  uint32_t flags = 0;

  bool operator==(const KeyInput&) const = default;
};

inline constexpr uint16_t kVkReturn = 0x0D;
inline constexpr uint16_t kEnterScanCode = 0x1C;
inline constexpr uint32_t kKeyUp = 0x0002;
inline constexpr uint32_t kUnicode = 0x0004;
inline constexpr uint32_t kScanCode = 0x0008;

inline constexpr KeyInput kEnterDown{kVkReturn, kEnterScanCode, kScanCode};
inline constexpr KeyInput kEnterUp{kVkReturn, kEnterScanCode, kScanCode | kKeyUp};
inline KeyInput unit_down(char16_t unit) { return {0, static_cast<uint16_t>(unit), kUnicode}; }
inline KeyInput unit_up(char16_t unit) { return {0, static_cast<uint16_t>(unit), kUnicode | kKeyUp}; }

// Delivers synthesized key events to whatever window has the keyboard.
class KeyInjector {
 public:
  virtual ~KeyInjector() = default;
  // One batch is one system call; failures are not reported.
  virtual void send_input(std::span<const KeyInput> events) = 0;
};

// The platform's injector for one typing request.
std::unique_ptr<KeyInjector> make_key_injector();

// The platform's foreground window title (empty when there is none).
std::string foreground_window_title();

// send_chat_lines over explicit seams: the game-in-front test runs before
// each line, before each character and before each closing Enter.
void send_chat_lines(const std::vector<std::string>& lines, KeyInjector& injector,
                     const std::function<bool()>& game_in_front, base::Sleeper& sleeper);

}  // namespace ingame_chat
