// The Idle work: test mode, a running game, champion select.

#include "app/worker/idle.h"

#include "app/worker/state.h"
#include "app/worker/status_view.h"
#include "matcher/database.h"
#include "matcher/hero_guide.h"
#include "web_panel/handle.h"

namespace app {

namespace {

// Tray and panel get the same text; the champion goes to the panel alone.
void show_status(WorkerState& state, const std::string& text, const std::string& champion) {
  state.tray->update_state([&](TrayViewState& view) { view::status_text(view, text); });
  state.panel->update_status([&](web_panel::AppStatusDto& status) { view::game_status(status, text, champion); });
}

}  // namespace

// The first check that applies sets the phase and ends the round, so a running game wins over
// champion select, and test mode wins over both.
RoundEnd idle_round(WorkerState& state) {
  // Test mode.
  if (state.config.test_mode_champion) {
    state.current_champion = *state.config.test_mode_champion;
    state.picked_augments.clear();
    show_status(state, "测试模式 - " + state.current_champion, state.current_champion);
    state.phase = WorkerPhase::InGame;
    return RoundEnd::PhaseChanged;
  }

  // A running game.
  if (auto game = state.live->poll_active_game()) {
    state.current_champion = game->own_champion;
    // This list may still be empty at the start of a game; the game check of the InGame phase
    // fills it in later.
    state.enemy_champions = game->enemy_champions;
    state.picked_archetypes.clear();
    state.picked_augments.clear();
    state.log("[对局开始] 模式=" + game->game_mode + " 英雄=" + state.current_champion);
    show_status(state, "对局中 - " + state.current_champion, state.current_champion);
    // The phase changes whether or not a fetch starts here, so the result is not looked at.
    state.fetcher->start_match_report_fetch(state.fetch_context(), false);
    if (state.config.show_build_and_enemy_tips) {
      // The picks were cleared above, so the guide is looked up for a game without augments yet.
      if (auto guide = state.db->lookup_hero_build(state.current_champion, state.enemy_champions,
                                                   state.picked_augments)) {
        state.panel->update_hero_guide(std::move(guide));
        // The pin is dropped together with a new guide; when the lookup finds none, it stays as it
        // was.
        state.hud_pinned = false;
      }
    }
    if (state.config.auto_open_match_panel) state.ui.send(UiEvent::show_main_window());
    state.phase = WorkerPhase::InGame;
    return RoundEnd::PhaseChanged;
  }

  // Champion select, when one of its features is on.
  if (state.lcu && (state.config.auto_bench_swap || state.config.show_champ_select_bench)) {
    if (state.lcu->poll_champ_select()) {
      ChampSelectState& champ = state.champ_select;
      // Ids left from an earlier champion select must not carry over into this one, so the lists
      // are emptied before the phase changes.
      champ.failed_swap_ids.clear();
      champ.last_bench_ids.clear();
      champ.shown_bench_ids.clear();
      champ.pickable_ids = state.lcu->get_pickable_champion_ids();
      const std::string text = view::kChampSelectText;
      state.tray->update_state([&](TrayViewState& view) { view::status_text(view, text); });
      state.panel->update_status([&](web_panel::AppStatusDto& status) { view::champ_select_status(status, text); });
      state.fetcher->start_match_report_fetch(state.fetch_context(), false);
      state.phase = WorkerPhase::ChampSelect;
      return RoundEnd::PhaseChanged;
    }
  }

  // Nothing to follow yet.
  return RoundEnd::Wait;
}

}  // namespace app
