#pragma once
// The overlay's content: one record per process behind a mutex, written by
// the worker through OverlayHandle and copied by the overlay thread to paint.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/synchronized.h"
#include "config/config.h"
#include "matcher/hero_guide.h"
#include "matcher/recommendation.h"

namespace overlay {

using config::ScreenRect;

struct BadgeItem {
  matcher::Recommendation recommendation;
  ScreenRect rect;  // the card on the screen
  int32_t y = 0;    // top edge of the badge in screen pixels

  bool operator==(const BadgeItem&) const = default;
};

using CalibrationFrame = std::pair<std::string, ScreenRect>;

struct OverlayState {
  std::string title;
  std::vector<BadgeItem> badges;
  std::vector<matcher::HeroRankItem> hero_ranks;
  std::vector<CalibrationFrame> calib;
  std::optional<matcher::HeroBuildInfo> build;
  bool visible = false;
  bool four_card_layout = false;

  bool operator==(const OverlayState&) const = default;
};

inline constexpr const char* kCalibrationTitle = "校准模式";
inline constexpr const char* kChampSelectTitle = "选人阶段";

// The field changes of the content operations, without lock or window.
void apply_show_badges(OverlayState& state, std::string title, bool four_card_layout, std::vector<BadgeItem> badges,
                       std::optional<matcher::HeroBuildInfo> build);
void apply_show_calibration(OverlayState& state, std::vector<CalibrationFrame> calib);
void apply_show_champ_select(OverlayState& state, std::vector<matcher::HeroRankItem> items);
void apply_hide(OverlayState& state);

// The state with its lock. `unusable` is set when a change or a copy failed
// half-way; from then on changes are skipped and nothing is painted.
class SharedOverlayState {
 public:
  // Runs `change` on the state under the lock; false when the state is unusable.
  template <class Change>
  bool modify(Change&& change) {
    try {
      return state_.with_lock(std::forward<Change>(change));
    } catch (...) {
      return false;  // the failure has left the state unusable
    }
  }

  // A deep copy taken under the lock; nothing when the state is unusable.
  std::optional<OverlayState> snapshot();

  // For tests: whether the lock is held right now.
  bool is_locked();
  // For tests: as if a holder of the lock had failed half-way through a change.
  void mark_unusable();

 private:
  base::Poisonable<OverlayState> state_;
};

// The process-wide state, created on first use.
std::shared_ptr<SharedOverlayState> shared_state();

}  // namespace overlay
