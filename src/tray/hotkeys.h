#pragma once
// The global hotkeys: seven keys, whichever window has the focus, read either
// from the system's key events as they come or by a poller every 25 ms, and
// their changes turned into commands for the worker. No system hotkey is
// registered and no keyboard hook installed.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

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

enum class HotKey { PageUp, PageDown, Home, Alt, Z, Tab, LeftButton };

// One key going down or up, as the system reports it. The left button
// reports its presses only.
struct KeyChange {
  HotKey key = HotKey::Tab;
  bool down = false;
};

// The keys' changes as they happen, for a reader that need not poll.
class KeyEventSource {
 public:
  virtual ~KeyEventSource() = default;
  // The keys held when the source started to report changes.
  virtual KeySnapshot keys_at_start() = 0;
  // Blocks until the next change; nothing once stopped or the system is gone.
  virtual std::optional<KeyChange> next_change() = 0;
  // Makes next_change return nothing from now on, from any thread.
  virtual void stop() = 0;
};

// Reads the asynchronous key and pointer state of the whole desktop.
class KeyStateReader {
 public:
  virtual ~KeyStateReader() = default;
  virtual KeySnapshot read_keys() = 0;
  // The cursor in screen pixels; nothing when it cannot be read.
  virtual std::optional<ScreenPoint> cursor_position() = 0;
  // The same keys as events, where the system reports them; nothing when
  // the reader can only be polled.
  virtual KeyEventSource* events() { return nullptr; }
  // Said once at start about how the keys are read (a poller where events
  // were expected); nothing when all is as it should be.
  virtual std::optional<std::string> notice() const { return std::nullopt; }
};

// The platform's reader (raw key events on a connection of its own on
// Linux, or XQueryKeymap and XQueryPointer where the server has no XInput
// 2); the error says why there is none.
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

// The same edge rules over the reader's events: one pass for the keys held at
// start, then one per change (a left press passes as down, then up). Returns
// when the events stop.
void run_hotkey_events(KeyStateReader& reader, KeyEventSource& events, const base::Clock& clock);

// Starts the platform's reader on a detached thread of its own, once per
// process (later calls do nothing): on its events where it has them,
// otherwise polling. Without a reader there are no hotkeys; the error text
// says why.
base::Result<void> start_hotkey_poller();

// What the started reader said about itself (KeyStateReader::notice).
std::optional<std::string> hotkey_notice();

// Stores a press for last_left_click (the poller's, and tests').
void record_left_click(const LeftClick& click);

}  // namespace tray
