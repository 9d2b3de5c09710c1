#include "app/worker/in_game.h"

#include <algorithm>

#include "app/worker/state.h"
#include "base/numeric.h"

namespace app {

RoundEnd in_game_round(WorkerState&) { return RoundEnd::Wait; }

config::ScreenRect card_rect_from_region(const config::CardRegion& region, int32_t screen_w, int32_t screen_h) {
  const float width = static_cast<float>(screen_w);
  const float height = static_cast<float>(screen_h);
  const float view_w = height * 1.7777778f;
  const int32_t w = std::max(base::f32_to_i32(base::round_half_away(view_w * region.w_ratio)), 16);
  const int32_t h = std::max(base::f32_to_i32(base::round_half_away(region.h_ratio * height)), 16);
  const int32_t x = base::f32_to_i32(
      base::round_half_away(width * 0.5f + region.dx_ratio * view_w - static_cast<float>(w) * 0.5f));
  const int32_t y = base::f32_to_i32(base::round_half_away(height * region.y_ratio));
  return {std::clamp(x, 0, std::max(screen_w - w, 0)), std::clamp(y, 0, std::max(screen_h - h, 0)), w, h};
}

bool is_card_like(const capture::CapturedImage&) { return false; }

std::optional<matcher::MatchedAugment> fallback_scan_desc(const config::ScreenRect&, int32_t, ocr::OcrEngine&,
                                                          const ScreenSource&, const matcher::AugmentDatabase&) {
  return std::nullopt;
}

std::vector<overlay::BadgeItem> build_badges(std::string_view, const std::vector<config::ScreenRect>&,
                                             const std::vector<std::optional<matcher::MatchedAugment>>&,
                                             const std::vector<std::string>&, const matcher::AugmentDatabase&,
                                             int32_t, float) {
  return {};
}

std::vector<std::string> match_signature(const std::vector<std::optional<matcher::MatchedAugment>>&) { return {}; }

}  // namespace app
