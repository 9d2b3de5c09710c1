/*
 * Keeps the process-wide tray state and runs the start hand-shake between the caller and the
 * platform's tray. Spawning stores the view and sender, launches the starter, then blocks on a
 * one-shot reply channel; commands later travel through that stored sender.
 */
#include "tray/tray.h"

#include <utility>

#include "tray/tray_platform.h"

namespace tray {

namespace {

// The last left press behind its own lock.
using LastClickCell = base::Synchronized<std::optional<LeftClick>>;

LastClickCell& last_click_cell() {
  // Never deleted, so a detached thread still running at exit cannot touch a destroyed cell.
  static LastClickCell* cell = new LastClickCell;  // lives until the process ends
  return *cell;
}

}  // namespace

std::shared_ptr<TraySharedCell> tray_shared() {
  static const auto* cell = new std::shared_ptr<TraySharedCell>(std::make_shared<TraySharedCell>());
  return *cell;
}

bool send_to_worker(TrayCommand command) {
  bool delivered = false;
  tray_shared()->with([&](TrayShared& shared) {
    // Stays false when the lock is poisoned too, since the body is then not run.
    if (shared.sender) delivered = shared.sender->send(std::move(command));
  });
  return delivered;
}

std::optional<LeftClick> last_left_click() { return last_click_cell().copy(); }

void record_left_click(const LeftClick& click) { last_click_cell().set(click); }

base::Result<TrayHandle> spawn_with(TrayViewState view, CommandSender sender, TrayStarter starter) {
  // With a poisoned lock the view and the sender are dropped; the icon starts all the same.
  tray_shared()->with([&](TrayShared& shared) {
    // Stored before the starter runs, because the platform's menu reads this view and its clicks
    // need the sender.
    shared.view = std::move(view);
    shared.sender = std::move(sender);
  });
  auto [reply_tx, reply_rx] = base::channel<TrayReply>();
  if (!starter(std::move(reply_tx))) return base::err(kTrayThreadEnded);
  auto reply = reply_rx.recv();
  // No value means the tray dropped its sender without answering.
  if (!reply.has_value()) return base::err(kTrayThreadEnded);
  TrayReply& started = *reply.value;
  if (!started.ok()) return base::err(started.error());
  // A successful reply must carry an icon, so a handle returned from here starts with one.
  if (!started->icon) return base::err(kTrayThreadEnded);
  return TrayHandle(std::move(started->icon), std::move(started->notice));
}

base::Result<TrayHandle> TrayHandle::spawn(TrayViewState view, CommandSender sender) {
  return spawn_with(std::move(view), std::move(sender), &start_platform_tray);
}

void TrayHandle::show_balloon(const std::string& title, const std::string& text) const {
  // The public constructor accepts a null icon, and a moved-from handle has none.
  if (icon_) icon_->show_balloon(title, text);
}

void TrayHandle::close() const {
  if (icon_) icon_->close();
}

}  // namespace tray
