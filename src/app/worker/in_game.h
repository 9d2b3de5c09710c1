#pragma once
// The worker's work while a game runs: the game-end check, and the search of
// the screen for an augment choice (capture, luma test, OCR, title and
// description matching) that shows badges over the cards. The card helpers
// here are shared with the choice watching.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/worker/round.h"
#include "capture/capture.h"
#include "config/config.h"
#include "matcher/recommendation.h"
#include "overlay/overlay_state.h"

namespace config {
struct Config;
}
namespace matcher {
class AugmentDatabase;
}
namespace ocr {
class OcrEngine;
}

namespace app {

struct WorkerState;
class ScreenSource;

// One cycle of the InGame phase.
RoundEnd in_game_round(WorkerState& state);

// The card area as a rectangle of a `screen_w` x `screen_h` screen: each side
// at least 16 pixels, kept inside the screen.
config::ScreenRect card_rect_from_region(const config::CardRegion& region, int32_t screen_w, int32_t screen_h);

// Whether a capture looks like a card title (dark ground, some bright text).
bool is_card_like(const capture::CapturedImage& image);

// The card's description area read and matched, for a weak or missing title match.
std::optional<matcher::MatchedAugment> fallback_scan_desc(const config::ScreenRect& card, int32_t screen_h,
                                                          ocr::OcrEngine& ocr, const ScreenSource& screen,
                                                          const matcher::AugmentDatabase& db);

// One badge per matched card, in card order.
std::vector<overlay::BadgeItem> build_badges(std::string_view champion, const std::vector<config::ScreenRect>& rects,
                                             const std::vector<std::optional<matcher::MatchedAugment>>& matches,
                                             const std::vector<std::string>& archetypes,
                                             const matcher::AugmentDatabase& db, int32_t screen_h,
                                             float badge_y_offset_ratio);

// Per slot the match's name, or the empty text for an empty slot.
std::vector<std::string> match_signature(const std::vector<std::optional<matcher::MatchedAugment>>& matches);

// Shared with the choice watching.
namespace cards {

// A title match below this score also gets its description read.
inline constexpr float kWeakMatch = 0.85f;

// How many matched (and card-like) cards make a choice. A setting of 0 counts
// as 1: with 0 an empty screen would pass as a choice and a shown choice
// could never close.
uint64_t least_cards(const config::Config& config);

// The capture enhanced, read and matched against the titles; an OCR error
// reads as the empty text.
std::optional<matcher::MatchedAugment> read_title(const capture::CapturedImage& capture, ocr::OcrEngine& ocr,
                                                  const matcher::AugmentDatabase& db, float min_match_score);

// Whether a title reading is weak enough for the description to be read.
bool is_weak(const std::optional<matcher::MatchedAugment>& match);

// The description's reading fills an empty slot and replaces a title match
// only with a strictly higher score.
void merge_description(std::optional<matcher::MatchedAugment>& slot,
                       std::optional<matcher::MatchedAugment> description);

// A weak or missing title match checked against the card's description.
void check_description(std::optional<matcher::MatchedAugment>& slot, const config::ScreenRect& card,
                       int32_t screen_h, ocr::OcrEngine& ocr, const ScreenSource& screen,
                       const matcher::AugmentDatabase& db);

// One card as the worker reads it: the title's capture read and matched, then
// the description where the title match is weak or missing.
std::optional<matcher::MatchedAugment> read_card(const capture::CapturedImage& title, const config::ScreenRect& card,
                                                 int32_t screen_h, ocr::OcrEngine& ocr, const ScreenSource& screen,
                                                 const matcher::AugmentDatabase& db, float min_match_score);

size_t count_matches(const std::vector<std::optional<matcher::MatchedAugment>>& matches);

// The hero guide shown beside the badges: only when the build tips are on.
std::optional<matcher::HeroBuildInfo> badge_guide(const WorkerState& state);

}  // namespace cards

}  // namespace app
