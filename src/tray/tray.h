#pragma once
// The notification-area icon with its menu and balloons, and the state that
// the icon, the hotkey poller and the worker share. The worker is the only
// code that acts on what the user chose: the icon and the hotkeys only send
// commands through the sender stored here.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/clock.h"
#include "base/result.h"
#include "base/synchronized.h"
#include "tray/command.h"

namespace tray {

// What the context menu shows.
struct TrayViewState {
  std::string status_text = "待机中（等待进入选人或对局）";
  std::string patch = "16.24";
  std::string band = "normal";  // "normal", "casual", "mid" or "high"
  bool show_bench = true;        // show_champ_select_bench
  bool show_build = true;        // show_build_and_enemy_tips
  bool auto_open_panel = false;  // auto_open_match_panel
  bool calibrate = false;
  bool updating = false;  // a data update is running

  bool operator==(const TrayViewState&) const = default;
};

struct TrayShared {
  std::optional<CommandSender> sender;
  TrayViewState view;
};

// The process-wide TrayShared behind one mutex. A failure (an exception)
// inside a locked section poisons it for good: from then on the menu is not
// shown, clicks and hotkeys send nothing and view changes are skipped, while
// the icon and its balloons keep working.
class TraySharedCell {
 public:
  // Runs `body` on the shared value under the lock; false (and `body` not
  // run) when the lock is poisoned. An exception from `body` poisons the
  // lock and goes on to the caller.
  template <class Body>
  bool with(Body&& body) {
    return shared_.with_lock(std::forward<Body>(body));
  }

  bool poisoned() const { return shared_.poisoned(); }

 private:
  base::Poisonable<TrayShared> shared_;
};

// Created on first use with no sender and the default view state; lives until
// the process ends.
std::shared_ptr<TraySharedCell> tray_shared();

// Sends `command` through the stored sender under the shared lock. Nothing is
// sent without a stored sender or with a poisoned lock; a send into a channel
// whose worker has gone is dropped. False when nothing was delivered.
bool send_to_worker(TrayCommand command);

// The last press of the left mouse button, as the hotkey poller saw it:
// screen coordinates in physical pixels and the monotonic time of the pass
// that first saw the button down.
struct LeftClick {
  int32_t x = 0;
  int32_t y = 0;
  base::Instant time{};
};

// The last recorded press, or nothing before the first one.
std::optional<LeftClick> last_left_click();

// The platform side of a running icon (the tray's hidden window on Windows,
// the indicator on the GTK thread on Linux).
class TrayIcon {
 public:
  virtual ~TrayIcon() = default;
  virtual void show_balloon(const std::string& title, const std::string& text) = 0;
  // The shared view state changed: a menu that is built ahead of time is
  // brought up to date (the Linux indicator's); otherwise nothing.
  virtual void view_changed() = 0;
  // Removes the icon and ends the tray's own work; the hotkey poller keeps running.
  virtual void close() = 0;
};

// The worker's handle of the icon.
class TrayHandle {
 public:
  // Stores `view` and `sender` in the shared state, starts the icon (and the
  // hotkey poller, once per process) and waits until the icon is up or its
  // error is known. Call it once, after the overlay has started, from the
  // worker thread; never from the UI thread, which the Linux icon lives on.
  // Error texts: the platform's own start failures, or "托盘线程异常退出" when
  // the tray ended without answering. A desktop without a notification area
  // is not an error: the handle then carries `notice()`.
  static base::Result<TrayHandle> spawn(TrayViewState view, CommandSender sender);

  // Any thread. On Linux the balloon is a desktop notification.
  void show_balloon(const std::string& title, const std::string& text) const;

  // Applies `change` (a function of TrayViewState&) to the process-wide view
  // under the shared lock; skipped when the lock is poisoned. The menu shows
  // the change the next time it opens; the icon itself does not change.
  template <class Change>
  void update_state(Change&& change) const {
    tray_shared()->with([&](TrayShared& shared) { change(shared.view); });
    if (icon_) icon_->view_changed();
  }

  // Removes the icon; later balloons are dropped. The hotkeys keep working.
  void close() const;

  // Set when the program runs without a visible icon (no session bus, or the
  // desktop never took the icon): one line for the log. Hotkeys still work.
  const std::optional<std::string>& notice() const { return notice_; }

  explicit TrayHandle(std::shared_ptr<TrayIcon> icon, std::optional<std::string> notice = std::nullopt)
      : icon_(std::move(icon)), notice_(std::move(notice)) {}

 private:
  std::shared_ptr<TrayIcon> icon_;
  std::optional<std::string> notice_;
};

inline constexpr const char* kTrayThreadEnded = "托盘线程异常退出";

// What the tray's start answers: the running icon (with its notice, if any)
// or the error text of the step that failed.
struct TrayStarted {
  std::shared_ptr<TrayIcon> icon;
  std::optional<std::string> notice;
};
using TrayReply = base::Result<TrayStarted>;

// Starts the platform's tray, which answers exactly once on `reply` (or drops
// it unanswered when it ends early). Returns false when it could not be started.
using TrayStarter = bool (*)(base::Sender<TrayReply> reply);

// spawn with a given starter, so the hand-shake is tested without a desktop.
base::Result<TrayHandle> spawn_with(TrayViewState view, CommandSender sender, TrayStarter starter);

}  // namespace tray
