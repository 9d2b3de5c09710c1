#pragma once
// The global hotkeys: a poller that reads seven keys every 25 ms, whichever
// window has the focus, and turns their changes into commands for the
// worker. No system hotkey is registered and no keyboard hook installed.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>

#include "base/clock.h"
#include "base/result.h"
#include "tray/tray.h"

namespace tray {

// The seven keys, as one pass reads them (true: held down now).
struct KeySnapshot {
  bool page_up = false;
  bool page_down = false;
  bool home = false;
  bool alt = false;  // either side
  bool z = false;
  bool tab = false;
  bool left_button = false;
};

struct ScreenPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// Reads the asynchronous key and pointer state of the whole desktop.
class KeyStateReader {
 public:
  virtual ~KeyStateReader() = default;
  virtual KeySnapshot read_keys() = 0;
  // The cursor in screen pixels; nothing when it cannot be read.
  virtual std::optional<ScreenPoint> cursor_position() = 0;
};

// The platform's reader (XQueryKeymap and XQueryPointer on a connection of
// its own on Linux); the error says why there is none.
base::Result<std::unique_ptr<KeyStateReader>> open_key_state_reader();

inline constexpr std::chrono::milliseconds kHotkeyPeriod{25};

// The poller's edge rules. Each pass compares the keys with the previous pass:
// a left press is recorded for last_left_click; PageUp and PageDown send
// SendTeamChat once per press; "Tab down and Alt up" is reported as a level
// (TabHeld on each change); "Home, or Alt and Z" sends ToggleHudPin when it
// starts to hold.
class HotkeyPoller {
 public:
  HotkeyPoller(KeyStateReader& reader, const base::Clock& clock) : reader_(reader), clock_(clock) {}

  void pass();

 private:
  KeyStateReader& reader_;
  const base::Clock& clock_;
  bool left_was_down_ = false;
  bool page_up_was_down_ = false;
  bool page_down_was_down_ = false;
  bool tab_held_ = false;
  bool pin_held_ = false;
};

// Passes forever, one every kHotkeyPeriod.
[[noreturn]] void run_hotkey_poller(KeyStateReader& reader, const base::Clock& clock, base::Sleeper& sleeper);

// Starts the poller with the platform's reader on a detached thread of its
// own, once per process (later calls do nothing). Without a reader there are
// no hotkeys; the error text says why.
base::Result<void> start_hotkey_poller();

// Stores a press for last_left_click (the poller's, and tests').
void record_left_click(const LeftClick& click);

}  // namespace tray
