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

base::Result<void> start_hotkey_poller() {
  static std::mutex mutex;
  static bool started = false;
  std::lock_guard lock(mutex);
  if (started) return base::ok();
  auto reader = open_key_state_reader();
  if (!reader.ok()) return base::err(reader.error());
  std::shared_ptr<KeyStateReader> owned = std::move(reader.value());
  // The thread owns its clock and sleeper: it outlives every static object.
  started = base::spawn_detached("hotkeys", [owned] {
    auto clock = std::make_shared<base::SystemClock>();
    auto sleeper = std::make_shared<base::SystemSleeper>();
    run_hotkey_poller(*owned, *clock, *sleeper);
  });
  if (!started) return base::err("热键线程启动失败");
  return base::ok();
}

}  // namespace tray
