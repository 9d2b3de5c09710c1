/*
 * Decides what each content operation leaves in the state, and hands out copies of it for
 * painting. Every show operation fills its own kind of content and clears the others, so
 * calibration frames, hero ranks and badges with their build do not mix on screen.
 */
#include "overlay/overlay_state.h"

namespace overlay {

void apply_show_badges(OverlayState& state, std::string title, bool four_card_layout, std::vector<BadgeItem> badges,
                       std::optional<matcher::HeroBuildInfo> build) {
  state.visible = true;
  state.title = std::move(title);
  state.badges = std::move(badges);
  state.build = std::move(build);
  state.hero_ranks.clear();
  state.calib.clear();
  // The other operations leave this flag alone; paint reads it just for badges and the build,
  // which they clear.
  state.four_card_layout = four_card_layout;
}

void apply_show_calibration(OverlayState& state, std::vector<CalibrationFrame> calib) {
  state.visible = true;
  state.title = kCalibrationTitle;
  state.badges.clear();
  state.build.reset();
  state.hero_ranks.clear();
  state.calib = std::move(calib);
}

void apply_show_champ_select(OverlayState& state, std::vector<matcher::HeroRankItem> items) {
  state.visible = true;
  state.title = kChampSelectTitle;
  state.badges.clear();
  state.build.reset();
  state.hero_ranks = std::move(items);
  state.calib.clear();
}

// Title and layout flag stay as they were, since paint ignores both while the state is not
// visible.
void apply_hide(OverlayState& state) {
  state.visible = false;
  state.badges.clear();
  state.build.reset();
  state.hero_ranks.clear();
  state.calib.clear();
}

std::optional<OverlayState> SharedOverlayState::snapshot() {
  std::optional<OverlayState> copy;
  state_.with_lock([&](const OverlayState& state) {
    // Caught inside the callback, so the exception does not escape through with_lock. The result
    // is also empty when the callback was not run.
    try {
      copy = state;
    } catch (...) {
      copy.reset();  // out of memory: skip this paint, the state itself is intact
    }
  });
  return copy;
}

bool SharedOverlayState::is_locked() { return state_.is_locked(); }

void SharedOverlayState::mark_unusable() { state_.poison(); }

std::shared_ptr<SharedOverlayState> shared_state() {
  static const auto state = std::make_shared<SharedOverlayState>();
  return state;
}

}  // namespace overlay
