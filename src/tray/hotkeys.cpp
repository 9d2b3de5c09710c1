#include "tray/hotkeys.h"

#include <mutex>

#include "base/thread.h"

namespace tray {

void HotkeyPoller::pass() {
  const KeySnapshot keys = reader_.read_keys();

  if (keys.left_button && !left_was_down_) {
    // A position that cannot be read loses this press only.
    if (auto at = reader_.cursor_position()) record_left_click(LeftClick{at->x, at->y, clock_.now()});
  }
  if (keys.page_up && !page_up_was_down_) send_to_worker(TrayCommand::SendTeamChat{true});
  if (keys.page_down && !page_down_was_down_) send_to_worker(TrayCommand::SendTeamChat{false});

  const bool tab_held = keys.tab && !keys.alt;
  if (tab_held != tab_held_) send_to_worker(TrayCommand::TabHeld{tab_held});

  const bool pin_held = keys.home || (keys.alt && keys.z);
  if (pin_held && !pin_held_) send_to_worker(TrayCommand::ToggleHudPin{});

  left_was_down_ = keys.left_button;
  page_up_was_down_ = keys.page_up;
  page_down_was_down_ = keys.page_down;
  tab_held_ = tab_held;
  pin_held_ = pin_held;
}

void run_hotkey_poller(KeyStateReader& reader, const base::Clock& clock, base::Sleeper& sleeper) {
  HotkeyPoller poller(reader, clock);
  for (;;) {
    poller.pass();
    sleeper.sleep_for(kHotkeyPeriod);
  }
}

namespace {

// The keys as the events have left them, for the poller's edge rules.
class FoldedKeys final : public KeyStateReader {
 public:
  explicit FoldedKeys(KeyStateReader& reader) : reader_(reader) {}
  KeySnapshot now;
  KeySnapshot read_keys() override { return now; }
  std::optional<ScreenPoint> cursor_position() override { return reader_.cursor_position(); }

 private:
  KeyStateReader& reader_;
};

bool& key_in(KeySnapshot& keys, HotKey key) {
  switch (key) {
    case HotKey::PageUp: return keys.page_up;
    case HotKey::PageDown: return keys.page_down;
    case HotKey::Home: return keys.home;
    case HotKey::Alt: return keys.alt;
    case HotKey::Z: return keys.z;
    case HotKey::Tab: return keys.tab;
    case HotKey::LeftButton: return keys.left_button;
  }
  return keys.left_button;
}

std::mutex start_mutex;
std::optional<std::string> start_notice;

}  // namespace

void run_hotkey_events(KeyStateReader& reader, KeyEventSource& events, const base::Clock& clock) {
  FoldedKeys folded(reader);
  HotkeyPoller poller(folded, clock);
  folded.now = events.keys_at_start();
  folded.now.left_button = false;  // a press is recorded when it happens, not when seen held
  poller.pass();
  while (auto change = events.next_change()) {
    if (change->key == HotKey::LeftButton) {
      folded.now.left_button = true;
      poller.pass();
      folded.now.left_button = false;
    } else {
      key_in(folded.now, change->key) = change->down;
    }
    poller.pass();
  }
}

base::Result<void> start_hotkey_poller() {
  static bool started = false;
  std::lock_guard lock(start_mutex);
  if (started) return base::ok();
  auto reader = open_key_state_reader();
  if (!reader.ok()) return base::err(reader.error());
  std::shared_ptr<KeyStateReader> owned = std::move(reader.value());
  start_notice = owned->notice();
  // The thread owns its clock and sleeper: it outlives every static object.
  started = base::spawn_detached("hotkeys", [owned] {
    auto clock = std::make_shared<base::SystemClock>();
    if (KeyEventSource* events = owned->events()) {
      run_hotkey_events(*owned, *events, *clock);
      return;
    }
    auto sleeper = std::make_shared<base::SystemSleeper>();
    run_hotkey_poller(*owned, *clock, *sleeper);
  });
  if (!started) return base::err("热键线程启动失败");
  return base::ok();
}

std::optional<std::string> hotkey_notice() {
  std::lock_guard lock(start_mutex);
  return start_notice;
}

}  // namespace tray
