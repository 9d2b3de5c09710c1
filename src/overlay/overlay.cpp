/*
 * Starts the overlay thread and turns each content call into a change of the shared state followed
 * by requests to the window. The start is a hand-shake: the caller blocks until the thread reports
 * its window or an error, or ends without reporting. A second channel carries no values; its
 * disconnection tells close that the thread's body has returned. The state is changed before the
 * window is asked to repaint, so the paint finds the new content.
 */
#include "overlay/overlay.h"

#include <utility>

#include "base/thread.h"

namespace overlay {

base::Result<OverlayHandle> spawn_with(std::shared_ptr<SharedOverlayState> state, OverlayThreadBody body) {
  auto [ready_tx, ready_rx] = base::channel<WindowReady>();
  // Nothing is ever sent on `ended`: its only sender goes away when the thread's body returns.
  auto [ended_tx, ended_rx] = base::channel<bool>();
  bool started = base::spawn_detached(
      "overlay", [state, body, tx = std::move(ready_tx), ended = std::move(ended_tx)]() mutable {
        // The sender moves into the body, so a body that returns without reporting disconnects the
        // channel and wakes the waiting caller.
        body(state, std::move(tx));
        ended = base::Sender<bool>();
      });
  if (!started) return base::err(kThreadNotStarted);
  // Waits without a time limit. No value means the thread ended early; a value holds either the
  // window or the body's own error text.
  auto first = ready_rx.recv();
  if (!first.has_value()) return base::err(kThreadEndedEarly);
  WindowReady ready = std::move(*first.value);
  if (!ready.ok()) return base::err(ready.error());
  return OverlayHandle(std::move(state), std::move(ready.value()),
                       std::make_shared<base::Receiver<bool>>(std::move(ended_rx)));
}

base::Result<OverlayHandle> OverlayHandle::spawn() { return spawn_with(shared_state(), &run_overlay_window); }

OverlayHandle::OverlayHandle(std::shared_ptr<SharedOverlayState> state, std::shared_ptr<OverlayWindow> window,
                             std::shared_ptr<base::Receiver<bool>> thread_ended)
    : state_(std::move(state)), window_(std::move(window)), thread_ended_(std::move(thread_ended)) {}

void OverlayHandle::show_badges(std::string title, bool four_card_layout, std::vector<BadgeItem> badges,
                                std::optional<matcher::HeroBuildInfo> build) const {
  state_->modify([&](OverlayState& s) {
    apply_show_badges(s, std::move(title), four_card_layout, std::move(badges), std::move(build));
  });
  show_and_repaint();
}

void OverlayHandle::show_calibration(std::vector<CalibrationFrame> calib) const {
  state_->modify([&](OverlayState& s) { apply_show_calibration(s, std::move(calib)); });
  show_and_repaint();
}

void OverlayHandle::show_champ_select(std::vector<matcher::HeroRankItem> items) const {
  state_->modify([&](OverlayState& s) { apply_show_champ_select(s, std::move(items)); });
  show_and_repaint();
}

void OverlayHandle::hide() const {
  // Cleared before the window is hidden, so a paint that still comes in between yields just the
  // key colour.
  state_->modify([](OverlayState& s) { apply_hide(s); });
  window_->hide();
}

void OverlayHandle::close() const {
  window_->close();
  // Returns early only through the disconnection, otherwise after kCloseWait. A handle built
  // without this channel does not wait at all.
  if (thread_ended_) thread_ended_->recv_timeout(kCloseWait);
}

void OverlayHandle::show_and_repaint() const {
  // Showing goes first: the X11 loop drops a repaint request it handles while the window is
  // unmapped.
  window_->show_no_activate();
  window_->invalidate();
}

}  // namespace overlay
