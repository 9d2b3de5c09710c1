#pragma once
// The worker's handle of the overlay window. Content operations change the
// shared state under its lock, then (after releasing it) ask the window to
// show and repaint or to hide. Dropping the handle leaves the window as it is.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "matcher/hero_guide.h"
#include "matcher/recommendation.h"
#include "overlay/overlay_state.h"
#include "overlay/overlay_window.h"

namespace overlay {

class OverlayHandle {
 public:
  // Starts the overlay thread and waits until its window exists (hidden).
  static base::Result<OverlayHandle> spawn();

  // `thread_ended` (when given) is disconnected once the overlay thread has ended.
  OverlayHandle(std::shared_ptr<SharedOverlayState> state, std::shared_ptr<OverlayWindow> window,
                std::shared_ptr<base::Receiver<bool>> thread_ended = nullptr);

  void show_badges(std::string title, bool four_card_layout, std::vector<BadgeItem> badges,
                   std::optional<matcher::HeroBuildInfo> build) const;
  void show_calibration(std::vector<CalibrationFrame> calib) const;
  void show_champ_select(std::vector<matcher::HeroRankItem> items) const;
  void hide() const;
  // Closes the window and waits (at most kCloseWait) for the overlay thread to end, so that
  // nothing still paints while the process tears down what painting uses.
  void close() const;

 private:
  void show_and_repaint() const;

  std::shared_ptr<SharedOverlayState> state_;
  std::shared_ptr<OverlayWindow> window_;
  std::shared_ptr<base::Receiver<bool>> thread_ended_;
};

inline constexpr std::chrono::milliseconds kCloseWait{2000};

inline constexpr const char* kThreadEndedEarly = "悬浮窗线程提前退出";
inline constexpr const char* kThreadNotStarted = "悬浮窗线程启动失败";

// spawn with a given thread body, so the hand-shake is tested without a window.
using OverlayThreadBody = void (*)(std::shared_ptr<SharedOverlayState>, base::Sender<WindowReady>);
base::Result<OverlayHandle> spawn_with(std::shared_ptr<SharedOverlayState> state, OverlayThreadBody body);

}  // namespace overlay
