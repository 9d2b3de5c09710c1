// The AugmentPopup work: the clicked card, rerolls read again, the verdict on
// whether the choice is still shown, and the pick recorded when it closes.

#include "app/worker/choice.h"

#include <algorithm>
#include <cstdlib>

#include "app/worker/in_game.h"
#include "app/worker/log_text.h"
#include "app/worker/state.h"
#include "app/worker/status_view.h"
#include "base/numeric.h"
#include "matcher/database.h"
#include "matcher/hero_guide.h"
#include "web_panel/handle.h"

namespace app {

namespace {

using std::chrono::milliseconds;

// A pending pick this fresh shortens the settling wait and lets a round without matches close the
// choice at once.
constexpr milliseconds kRecentClick{1800};
// Measured from the click to the closing: a pick clicked 6,001 ms earlier is no longer recorded.
constexpr milliseconds kPickMaxAge{6000};
constexpr milliseconds kQuickSettle{90};
constexpr milliseconds kSettle{160};
constexpr size_t kMostPicks = 4;

// The latest press, when it is newer than the choice and the pending pick.
void note_click(WorkerState& state) {
  AugmentChoiceState& choice = state.choice;
  // The click source may be unset, and without a display time a press cannot be tied to this
  // choice.
  if (!state.services.last_left_click || !choice.shown_at) return;
  const auto click = state.services.last_left_click();
  if (!click || click->time < *choice.shown_at) return;
  // An equal time is the same press seen again in a later round.
  if (choice.pending_pick && click->time <= choice.pending_pick->clicked_at) return;

  const float height = static_cast<float>(state.screen_h);
  // Both reaches are measured from the top edge of the card's rectangle. On a screen 1080 high
  // they are about 151 pixels up and 367 down, so a click well below the title still counts.
  const int64_t above = base::f32_to_i32(0.14f * height);
  const int64_t below = base::f32_to_i32(0.34f * height);
  std::optional<size_t> winner;
  int64_t winner_distance = 0;
  for (size_t i = 0; i < choice.shown_rects.size(); ++i) {
    const config::ScreenRect& r = choice.shown_rects[i];
    // A third of the width on either side, but at least 28: a width of 240 gives 80, a width of 60
    // gives 28 instead of 20.
    const int64_t margin = std::max<int64_t>(r.w / 3, 28);
    // The sums are done in 64 bits so that they cannot overflow. A card without a match cannot be
    // hit, as there would be no name to record.
    const bool hit = int64_t{r.x} - margin <= click->x && click->x <= int64_t{r.x} + r.w + margin &&
                     int64_t{r.y} - above <= click->y && click->y <= int64_t{r.y} + below &&
                     i < choice.shown_matches.size() && choice.shown_matches[i].has_value();
    if (!hit) continue;
    const int64_t distance = std::llabs(int64_t{r.x} + r.w / 2 - click->x);
    // The widened areas of neighbouring cards can overlap, so the nearest centre wins, and the
    // earlier card on a tie.
    if (!winner || distance < winner_distance) {
      winner = i;
      winner_distance = distance;
    }
  }
  // A press that hits no card leaves an earlier pending pick in place; one on another card
  // replaces it.
  if (winner) choice.pending_pick = PendingPick{choice.shown_matches[*winner]->name, click->time};
}

// The cards whose title area no longer looks like the one behind the badge.
std::vector<size_t> changed_cards(const WorkerState& state) {
  const AugmentChoiceState& choice = state.choice;
  std::vector<size_t> changed;
  for (size_t i = 0; i < choice.shown_rects.size(); ++i) {
    auto captured = state.services.screen->capture_rect(choice.shown_rects[i]);
    // The order of the tests matters: title_changed runs only with a good new capture and a stored
    // one to compare. A card lacking either counts as changed.
    const bool differs = !captured.ok() || i >= choice.shown_captures.size() || !choice.shown_captures[i] ||
                         capture::title_changed(*choice.shown_captures[i], captured.value(),
                                                state.config.reroll_diff_threshold);
    if (differs) changed.push_back(i);
  }
  return changed;
}

// The changed cards read again.
void reread(WorkerState& state, const std::vector<size_t>& changed) {
  if (!state.ocr) return;
  AugmentChoiceState& choice = state.choice;
  // Makes every index in `changed` valid, since those run up to the number of rectangles.
  choice.current_matches.resize(choice.shown_rects.size());
  choice.shown_captures.resize(choice.shown_rects.size());
  for (const size_t i : changed) {
    const config::ScreenRect& rect = choice.shown_rects[i];
    // Captured afresh, because the picture seen by changed_cards dates from before the settling
    // wait.
    auto captured = state.services.screen->capture_rect(rect);
    if (!captured.ok() || !is_card_like(captured.value())) {
      choice.current_matches[i].reset();
      continue;
    }
    auto match = cards::read_card(captured.value(), rect, state.screen_h, *state.ocr, *state.services.screen,
                                  *state.db, state.config.min_match_score);
    // The stored picture is replaced only after a successful read. A card that could not be read
    // is still compared with its last readable picture and so can be reported as changed again.
    if (match) choice.shown_captures[i] = std::move(captured).value();
    choice.current_matches[i] = std::move(match);
  }
}

void redraw(WorkerState& state, std::vector<std::string> names) {
  AugmentChoiceState& choice = state.choice;
  auto badges = build_badges(state.current_champion, choice.shown_rects, choice.current_matches,
                             state.picked_archetypes, *state.db, state.screen_h, state.config.badge_y_offset_ratio);
  auto guide = cards::badge_guide(state);
  state.log("[沃林刷新] " + quoted_list(names));
  state.overlay->show_badges(state.current_champion, choice.shown_rects.size() >= 4, std::move(badges),
                             std::move(guide));
  // Stored last, after the log line has used the names; the next round redraws only if its names
  // differ from these.
  choice.shown_names = std::move(names);
}

void add_archetype(WorkerState& state, const std::optional<std::string>& archetype) {
  if (!archetype) return;
  auto& archetypes = state.picked_archetypes;
  if (std::find(archetypes.begin(), archetypes.end(), *archetype) == archetypes.end()) archetypes.push_back(*archetype);
}

// The archetype of the offer with the highest badge score; the later card on a tie.
std::optional<std::string> best_offer_archetype(const WorkerState& state) {
  std::optional<std::string> best;
  uint32_t best_score = 0;
  for (const auto& match : state.choice.shown_matches) {
    if (!match) continue;
    const uint32_t score = state.db->lookup(state.current_champion, *match, state.picked_archetypes).score;
    // An offer without an archetype drops out whatever its score: 80 with none, 60 with A and 60
    // with B gives B.
    auto archetype = state.db->classify_archetype(match->name);
    if (!archetype) continue;
    if (!best || score >= best_score) {
      best = std::move(archetype);
      best_score = score;
    }
  }
  return best;
}

void record_pick(WorkerState& state, const std::string& name) {
  auto& picked = state.picked_augments;
  if (std::find(picked.begin(), picked.end(), name) == picked.end()) {
    // The oldest pick makes room: A, B, C, D followed by E becomes B, C, D, E. Its archetype stays
    // in picked_archetypes.
    if (picked.size() >= kMostPicks) picked.erase(picked.begin());
    picked.push_back(name);
  }
  add_archetype(state, state.db->classify_archetype(name));
  // The lambda carries its own copy of the list, so it does not refer back to the worker's state.
  state.panel->update_status([list = picked](web_panel::AppStatusDto& status) { view::picked_list(status, list); });
  state.log("[已选沃林] 自动记录: " + name + " → Tab 联动出装已更新");
}

// The choice has left the screen: record the pick, hide the badges, refresh the guide.
void close_choice(WorkerState& state) {
  AugmentChoiceState& choice = state.choice;
  // Taken out and emptied in one step, so the pick cannot carry over to the next choice.
  const auto pick = std::exchange(choice.pending_pick, std::nullopt);
  if (pick) {
    // A pick that is too old is dropped without falling back to the best offer; that guess is only
    // for a choice with no click noted.
    if (state.services.clock->now() - pick->clicked_at <= kPickMaxAge) record_pick(state, pick->name);
  } else {
    add_archetype(state, best_offer_archetype(state));
  }
  state.log("[弹窗关闭] 隐藏悬浮窗");
  state.overlay->hide();
  // Looked up after record_pick, so the guide already takes the new augment into account.
  if (auto guide = state.db->lookup_hero_build(state.current_champion, state.enemy_champions,
                                               state.picked_augments)) {
    state.panel->update_hero_guide(std::move(guide));
    if (state.hud_pinned) state.ui.send(UiEvent::set_hud_visible(true));
  }
  choice.shown_captures.clear();
  choice.current_matches.clear();
  choice.shown_matches.clear();
  choice.shown_names.clear();
  // Without a display time note_click ignores presses until another choice is shown.
  choice.shown_at.reset();
  choice.missed_once = false;
  choice.just_closed = true;
  state.phase = WorkerPhase::InGame;
}

}  // namespace

// One round compares pictures first and runs OCR only if a card changed or the previous reading
// fell short. The number of matches then decides between staying, waiting one more round and
// closing.
RoundEnd augment_choice_round(WorkerState& state) {
  AugmentChoiceState& choice = state.choice;
  const size_t n = choice.shown_rects.size();

  // A click on a card since the last round.
  note_click(state);

  // The cards whose picture changed; after one miss, every card.
  std::vector<size_t> changed = changed_cards(state);
  if (changed.empty()) {
    // After a miss, unchanged pictures are no proof that the choice is still there, so all cards
    // are read again to settle it.
    if (!choice.missed_once) return RoundEnd::Wait;
    for (size_t i = 0; i < n; ++i) changed.push_back(i);
  }

  // Let the cards settle, briefly after a click that changes several.
  const bool recently_clicked =
      choice.pending_pick && state.services.clock->now() - choice.pending_pick->clicked_at <= kRecentClick;
  state.services.sleeper->sleep_for(recently_clicked && changed.size() >= 2 ? kQuickSettle : kSettle);

  // Read the changed cards again.
  reread(state, changed);

  // Enough matches: the choice stays, redrawn when its names changed; one miss is forgiven.
  const uint64_t least = cards::least_cards(state.config);
  const size_t matched = cards::count_matches(choice.current_matches);
  if (matched >= least) {
    // Updated only when enough cards were read, so note_click and the archetype guess keep the
    // last good offers while the choice is disappearing.
    choice.shown_matches = choice.current_matches;
    auto names = match_signature(choice.current_matches);
    if (names != choice.shown_names) redraw(state, std::move(names));
    choice.missed_once = false;
    return RoundEnd::Wait;
  }
  // All cards but one. With three cards and no match, two changed cards close the choice at once;
  // a single one does so only after a recent click.
  const size_t k = n > 0 ? n - 1 : 0;
  const bool close_now = matched == 0 && (recently_clicked || changed.size() >= k);
  // A partial reading, such as one match where two are needed, does not close at once: it takes a
  // second short reading with no good one in between.
  if (!close_now && !choice.missed_once) {
    choice.missed_once = true;
    return RoundEnd::Wait;
  }

  // Otherwise the choice has closed.
  close_choice(state);
  return RoundEnd::PhaseChanged;
}

}  // namespace app
