// The InGame work: the game-end check every 20th cycle and the search for an
// augment choice in the four-card layout, then in the regular one.

#include "app/worker/in_game.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "app/worker/log_text.h"
#include "app/worker/state.h"
#include "app/worker/status_view.h"
#include "base/numeric.h"
#include "matcher/database.h"
#include "matcher/hero_guide.h"
#include "ocr/ocr.h"
#include "web_panel/handle.h"

namespace app {

namespace {

constexpr uint32_t kGameCheckEvery = 20;

// Luma on the 299 R + 587 G + 114 B scale.
constexpr uint32_t kDarkBelow = 95000;
// The weights add up to 1000, so the scale ends at 255000 and the limits equal grey levels 95 and
// 151. Values from 95000 up to 150999 count as neither dark nor bright.
constexpr uint32_t kBrightFrom = 151000;

// Adds in 64 bits and then clamps, because signed 32-bit overflow is undefined: the largest int32
// plus 1 stays the largest int32.
int32_t saturating_add(int32_t a, int32_t b) {
  const int64_t sum = static_cast<int64_t>(a) + b;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

int32_t rounded(float value) { return base::f32_to_i32(base::round_half_away(value)); }

// One layout's captures and readings within one cycle.
struct LayoutAttempt {
  // Borrowed, not owned: the rectangles must outlive the attempt, since accept reads them through
  // this pointer.
  const std::vector<config::ScreenRect>* rects = nullptr;
  // Captures and matches have one slot per rectangle, in the same order; a failed capture leaves
  // its slot empty so that the indexes still line up.
  std::vector<std::optional<capture::CapturedImage>> captures;
  std::vector<std::optional<matcher::MatchedAugment>> matches;
  // Counted after the description check, so it includes cards that were matched by their
  // description alone.
  size_t matched = 0;
};

// The layout read; nothing when too few captures look like titles or too few
// titles match.
std::optional<LayoutAttempt> try_layout(WorkerState& state, const std::vector<config::ScreenRect>& rects) {
  const uint64_t least = cards::least_cards(state.config);
  LayoutAttempt attempt;
  attempt.rects = &rects;
  uint64_t card_like = 0;
  for (const auto& rect : rects) {
    auto captured = state.services.screen->capture_rect(rect);
    if (captured.ok()) {
      if (is_card_like(captured.value())) ++card_like;
      attempt.captures.emplace_back(std::move(captured).value());
    } else {
      attempt.captures.emplace_back(std::nullopt);
    }
  }
  // The luma test is the cheap gate before any OCR. With a minimum of 2 and one card-like capture,
  // the layout is given up here.
  if (card_like < least) return std::nullopt;

  attempt.matches.resize(rects.size());
  for (size_t i = 0; i < rects.size(); ++i) {
    // Every successful capture is read, even one that failed the luma test: that test decides
    // about the layout, not about a single card.
    if (attempt.captures[i]) {
      attempt.matches[i] = cards::read_title(*attempt.captures[i], *state.ocr, *state.db, state.config.min_match_score);
    }
  }
  // Titles alone have to reach the minimum. Descriptions can add to a layout that passes but
  // cannot rescue one: with a minimum of 2, one matched title ends the attempt.
  if (cards::count_matches(attempt.matches) < least) return std::nullopt;

  for (size_t i = 0; i < rects.size(); ++i) {
    // Slots whose title capture failed are included, because the description is captured
    // separately.
    cards::check_description(attempt.matches[i], rects[i], state.screen_h, *state.ocr, *state.services.screen,
                             *state.db);
  }
  attempt.matched = cards::count_matches(attempt.matches);
  return attempt;
}

// Shows the badges and then stores the same readings in the choice state, which the AugmentPopup
// phase starts from. The attempt is taken by value, so its captures and matches can be moved out.
void accept(WorkerState& state, LayoutAttempt attempt) {
  AugmentChoiceState& choice = state.choice;
  const size_t n = attempt.rects->size();
  choice.shown_rects = *attempt.rects;
  auto badges = build_badges(state.current_champion, choice.shown_rects, attempt.matches, state.picked_archetypes,
                             *state.db, state.screen_h, state.config.badge_y_offset_ratio);
  auto guide = cards::badge_guide(state);
  std::vector<std::string> texts;
  for (const auto& badge : badges) {
    const auto& r = badge.recommendation;
    texts.push_back(r.name + "(" + r.grade + "/" + std::to_string(r.score) + ")");
  }
  state.log("[弹出沃林(" + std::to_string(n) + "卡)] " + state.current_champion + " " + quoted_list(texts));
  state.ui.send(UiEvent::set_hud_visible(false));
  state.overlay->show_badges(state.current_champion, n >= 4, std::move(badges), std::move(guide));
  // The order of these lines matters: the names and the shown copy are taken from the matches
  // before the last use moves them away.
  choice.shown_names = match_signature(attempt.matches);
  choice.shown_captures = std::move(attempt.captures);
  choice.shown_matches = attempt.matches;
  choice.current_matches = std::move(attempt.matches);
  choice.shown_at = state.services.clock->now();
  // Marks left from an earlier choice would otherwise count against this one.
  choice.pending_pick.reset();
  choice.missed_once = false;
  state.phase = WorkerPhase::AugmentPopup;
}

// Clears what was gathered during the game, on screen and in the state, so that the next one
// starts empty. The caller has to end its round afterwards, as the phase is no longer InGame.
void game_over(WorkerState& state) {
  state.log("[对局结束] 返回待机");
  state.overlay->hide();
  state.panel->update_hero_guide(std::nullopt);
  // Hides the HUD and lets its page go until the next game.
  state.ui.send(UiEvent::game_ended());
  state.panel->clear_snapshot();
  state.fetcher->clear_history_cache();
  state.current_champion.clear();
  state.enemy_champions.clear();
  state.picked_archetypes.clear();
  state.picked_augments.clear();
  state.tray->update_state([](TrayViewState& view) { view::idle(view); });
  state.panel->update_status([](web_panel::AppStatusDto& status) { view::idle_after_game(status); });
  state.phase = WorkerPhase::Idle;
  state.hud_pinned = false;
}

// False when the game has ended (the phase is then Idle).
bool game_still_running(WorkerState& state) {
  auto game = state.live->poll_active_game();
  if (!game) {
    game_over(state);
    return false;
  }
  // Fills the enemy list once, for a game whose first poll had none. The guide depends on the
  // enemies, so it is looked up again; a list that is already filled is left alone.
  if (state.enemy_champions.empty() && !game->enemy_champions.empty()) {
    state.enemy_champions = game->enemy_champions;
    if (auto guide = state.db->lookup_hero_build(state.current_champion, state.enemy_champions,
                                                 state.picked_augments)) {
      state.panel->update_hero_guide(std::move(guide));
    }
  }
  return true;
}

}  // namespace

namespace cards {

uint64_t least_cards(const config::Config& config) { return std::max<uint64_t>(config.min_matched_cards, 1); }

std::optional<matcher::MatchedAugment> read_title(const capture::CapturedImage& capture, ocr::OcrEngine& ocr,
                                                  const matcher::AugmentDatabase& db, float min_match_score) {
  // The engine may read the title again at other sizes until one reading
  // matches a known title.
  const auto matches = [&](std::string_view text) { return db.match_ocr_text(text, min_match_score).has_value(); };
  // The stop test uses the same threshold as the final match below, so a reading that satisfies it
  // also gives a match there.
  auto text = ocr.recognize_until(capture::upscale_2x_enhance(capture), matches);
  return db.match_ocr_text(text.ok() ? text.value() : std::string(), min_match_score);
}

// The limit is exclusive: 0.85 is strong enough, 0.84 is weak.
bool is_weak(const std::optional<matcher::MatchedAugment>& match) { return !match || match->score < kWeakMatch; }

void merge_description(std::optional<matcher::MatchedAugment>& slot,
                       std::optional<matcher::MatchedAugment> description) {
  if (!description) return;
  // The empty slot is tested first because it has no score to compare. On a tie, such as 0.80
  // against 0.80, the title match stays.
  if (!slot || description->score > slot->score) slot = std::move(description);
}

void check_description(std::optional<matcher::MatchedAugment>& slot, const config::ScreenRect& card,
                       int32_t screen_h, ocr::OcrEngine& ocr, const ScreenSource& screen,
                       const matcher::AugmentDatabase& db) {
  // A strong title ends here, which saves a screen capture and up to two OCR readings.
  if (!is_weak(slot)) return;
  merge_description(slot, fallback_scan_desc(card, screen_h, ocr, screen, db));
}

std::optional<matcher::MatchedAugment> read_card(const capture::CapturedImage& title, const config::ScreenRect& card,
                                                 int32_t screen_h, ocr::OcrEngine& ocr, const ScreenSource& screen,
                                                 const matcher::AugmentDatabase& db, float min_match_score) {
  auto match = read_title(title, ocr, db, min_match_score);
  check_description(match, card, screen_h, ocr, screen, db);
  return match;
}

size_t count_matches(const std::vector<std::optional<matcher::MatchedAugment>>& matches) {
  return static_cast<size_t>(std::count_if(matches.begin(), matches.end(), [](const auto& m) { return m.has_value(); }));
}

std::optional<matcher::HeroBuildInfo> badge_guide(const WorkerState& state) {
  if (!state.config.show_build_and_enemy_tips) return std::nullopt;
  return state.db->lookup_hero_build(state.current_champion, state.enemy_champions, state.picked_augments);
}

}  // namespace cards

// Wait leaves the phase as it is, while PhaseChanged reports that game_over or accept has already
// set a new one.
RoundEnd in_game_round(WorkerState& state) {
  // Count the round.
  ++state.ingame_cycles;

  // Every so many rounds, and right after a choice closed, ask whether the game still runs.
  const bool choice_just_closed = std::exchange(state.choice.just_closed, false);
  // The exchange above consumes the mark, so a closed choice causes one extra check. Test mode is
  // left out because it needs no real game: a poll that found none would send the worker back to
  // Idle.
  if (!state.config.test_mode_champion && (state.ingame_cycles % kGameCheckEvery == 0 || choice_just_closed)) {
    if (!game_still_running(state)) return RoundEnd::PhaseChanged;
  }

  // Cards are read only while the game is in front (or in test mode).
  const bool recognising = state.ocr && state.ocr->usable() &&
                           (state.config.test_mode_champion.has_value() ||
                            state.services.game_window->is_game_foreground());
  // This comes after the game check, so the end of a game is noticed even without a usable OCR
  // engine or with the game in the background.
  if (!recognising) return RoundEnd::Wait;

  // The four-card layout first; a later layout wins only with more matches.
  std::optional<LayoutAttempt> best;
  for (const auto* rects : {&state.card_rects_4, &state.card_rects}) {
    auto attempt = try_layout(state, *rects);
    if (!attempt) continue;
    // Read before the attempt may be moved into best, since the early exit below still needs the
    // number.
    const size_t matched = attempt->matched;
    if (!best || matched > best->matched) best = std::move(attempt);
    // Three matches in the four-card layout settle it and save the captures and OCR of the regular
    // one. With two, the regular layout is tried as well.
    if (rects->size() == 4 && matched >= 3) break;
  }

  // A layout with enough cards: show its badges.
  if (!best) return RoundEnd::Wait;
  accept(state, std::move(*best));
  return RoundEnd::PhaseChanged;
}

// Horizontal ratios refer to a centred 16:9 view as high as the screen, so cards keep their place
// on wider screens. On 2560 x 1080 the view is 1920 wide: w_ratio 0.1 gives 192 pixels, and with
// dx_ratio -0.2 the left edge is 1280 - 384 - 96 = 800.
config::ScreenRect card_rect_from_region(const config::CardRegion& region, int32_t screen_w, int32_t screen_h) {
  const float width = static_cast<float>(screen_w);
  const float height = static_cast<float>(screen_h);
  const float view_w = height * 1.7777778f;
  const int32_t w = std::max(rounded(view_w * region.w_ratio), 16);
  const int32_t h = std::max(rounded(region.h_ratio * height), 16);
  const int32_t x = rounded(width * 0.5f + region.dx_ratio * view_w - static_cast<float>(w) * 0.5f);
  const int32_t y = rounded(height * region.y_ratio);
  // The inner max keeps the upper bound at 0 or more when a card is larger than the screen;
  // std::clamp needs bounds in order. The size itself is not reduced.
  return {std::clamp(x, 0, std::max(screen_w - w, 0)), std::clamp(y, 0, std::max(screen_h - h, 0)), w, h};
}

bool is_card_like(const capture::CapturedImage& image) {
  // At least one whole pixel is required, so the sample count below cannot be zero when the shares
  // are divided by it.
  if (image.width <= 0 || image.height <= 0 || image.data.size() < 4) return false;
  const size_t pixels = image.data.size() / 4;
  uint32_t samples = 0, dark = 0, bright = 0;
  // Every second pixel is enough for the shares and halves the work.
  for (size_t i = 0; i < pixels; i += 2) {
    const uint8_t* p = image.data.data() + i * 4;
    // The bytes are taken as blue, green and red, and the fourth is ignored. The largest sum,
    // 255000, fits easily.
    const uint32_t luma = 299u * p[2] + 587u * p[1] + 114u * p[0];
    ++samples;
    if (luma < kDarkBelow) ++dark;
    if (luma >= kBrightFrom) ++bright;
  }
  const float n = static_cast<float>(samples);
  const float bright_share = static_cast<float>(bright) / n;
  // Of 10000 samples at least 3500 must be dark and between 30 and 5500 bright. The lower bright
  // limit rejects a plain dark area without text, the upper one a mostly bright picture.
  return static_cast<float>(dark) / n >= 0.35f && bright_share >= 0.003f && bright_share <= 0.55f;
}

std::optional<matcher::MatchedAugment> fallback_scan_desc(const config::ScreenRect& card, int32_t screen_h,
                                                          ocr::OcrEngine& ocr, const ScreenSource& screen,
                                                          const matcher::AugmentDatabase& db) {
  const float height = static_cast<float>(screen_h);
  const int32_t off = rounded(0.052f * height);
  const int32_t strip_h = rounded(0.175f * height);
  // At a height of 1080 the offset is 56 and the strip 189 pixels high, so a card at y 400 is read
  // from 456 to 645. Near the bottom the strip moves up, to start at 891 at the latest.
  const config::ScreenRect strip{card.x, std::min(saturating_add(card.y, off), std::max(screen_h - strip_h, 0)),
                                 card.w, strip_h};
  auto captured = screen.capture_rect(strip);
  if (!captured.ok()) return std::nullopt;
  auto read = [&](const capture::CapturedImage& image) {
    auto text = ocr.recognize(image);
    return db.match_desc_text(text.ok() ? text.value() : std::string());
  };
  // The plain capture goes first; the enlarged one costs a second OCR run and is read only when
  // the first gives no match.
  if (auto plain = read(captured.value())) return plain;
  return read(capture::upscale_2x_enhance(captured.value()));
}

std::vector<overlay::BadgeItem> build_badges(std::string_view champion, const std::vector<config::ScreenRect>& rects,
                                             const std::vector<std::optional<matcher::MatchedAugment>>& matches,
                                             const std::vector<std::string>& archetypes,
                                             const matcher::AugmentDatabase& db, int32_t screen_h,
                                             float badge_y_offset_ratio) {
  // A negative ratio moves the badges up: -0.05 at a height of 1080 gives -54.
  const int32_t dy = rounded(static_cast<float>(screen_h) * badge_y_offset_ratio);
  std::vector<overlay::BadgeItem> badges;
  for (size_t i = 0; i < rects.size() && i < matches.size(); ++i) {
    // A card without a match gets no badge, but later badges still use their own card's rectangle
    // because the index runs over all slots.
    if (!matches[i]) continue;
    badges.push_back({db.lookup(champion, *matches[i], archetypes), rects[i], saturating_add(rects[i].y, dy)});
  }
  return badges;
}

std::vector<std::string> match_signature(const std::vector<std::optional<matcher::MatchedAugment>>& matches) {
  std::vector<std::string> names;
  names.reserve(matches.size());
  // Empty slots keep their position, so signatures can be compared slot by slot: a missing middle
  // card gives {"A", "", "C"}, not {"A", "C"}.
  for (const auto& match : matches) names.push_back(match ? match->name : std::string());
  return names;
}

}  // namespace app
