// The ChampSelect work: the game start, the end of champion select, the bench
// list in the panel, the automatic swap of a wished-for champion and the
// ranking in the overlay.

#include "app/worker/champ_select.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "app/worker/log_text.h"
#include "app/worker/state.h"
#include "app/worker/status_view.h"
#include "matcher/database.h"
#include "matcher/hero_guide.h"
#include "web_panel/handle.h"

namespace app {

namespace {

// Swap requests are kept at least this far apart.
constexpr std::chrono::milliseconds kSwapSpacing{900};

bool contains(const std::vector<int32_t>& ids, int32_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// The champion's name from the statistics, or "#{id}" when they do not know it.
std::string hero_name(const matcher::AugmentDatabase& db, int32_t id) {
  if (auto row = db.lookup_hero_by_id(id, false)) return row->name;
  return "#" + std::to_string(id);
}

// The game started straight from champion select: no log line here, unlike
// the same change made from Idle.
RoundEnd enter_game(WorkerState& state, live_client::ActiveGame game) {
  state.overlay->hide();
  state.current_champion = std::move(game.own_champion);
  state.enemy_champions = std::move(game.enemy_champions);
  state.picked_archetypes.clear();
  state.picked_augments.clear();
  const std::string text = "对局中 - " + state.current_champion;
  const std::string champion = state.current_champion;
  state.tray->update_state([&](TrayViewState& view) { view::status_text(view, text); });
  state.panel->update_status(
      [&](web_panel::AppStatusDto& status) { view::champ_select_to_game(status, text, champion); });
  state.champ_select.failed_swap_ids.clear();
  state.fetcher->start_match_report_fetch(state.fetch_context(), false);
  if (state.config.show_build_and_enemy_tips) {
    if (auto guide =
            state.db->lookup_hero_build(state.current_champion, state.enemy_champions, state.picked_augments)) {
      state.panel->update_hero_guide(std::move(guide));
      state.hud_pinned = false;
    }
  }
  if (state.config.auto_open_match_panel) state.ui.send(UiEvent::show_main_window());
  state.phase = WorkerPhase::InGame;
  state.champ_select.last_bench_ids.clear();
  return RoundEnd::PhaseChanged;
}

RoundEnd back_to_idle(WorkerState& state) {
  state.overlay->hide();
  state.champ_select.failed_swap_ids.clear();
  state.tray->update_state([](TrayViewState& view) { view::idle(view); });
  state.panel->update_status([](web_panel::AppStatusDto& status) { view::idle_after_champ_select(status); });
  state.champ_select.last_bench_ids.clear();
  state.phase = WorkerPhase::Idle;
  return RoundEnd::PhaseChanged;
}

void publish_bench(WorkerState& state, const std::vector<int32_t>& bench_ids) {
  const ChampSelectState& champ = state.champ_select;
  std::vector<web_panel::BenchHeroDto> bench;
  bench.reserve(bench_ids.size());
  std::string names;
  for (int32_t id : bench_ids) {
    web_panel::BenchHeroDto hero;
    hero.id = id;
    if (auto row = state.db->lookup_hero_by_id(id, false)) {
      hero.name = row->name;
      hero.win_rate = row->win_rate;
    } else {
      hero.name = "#" + std::to_string(id);
    }
    hero.owned = champ.pickable_ids.empty() || contains(champ.pickable_ids, id);
    if (!names.empty()) names += "、";
    names += without_control_characters(hero.name);
    bench.push_back(std::move(hero));
  }
  const bool any = !bench.empty();
  state.panel->update_status([&](web_panel::AppStatusDto& status) { view::bench_list(status, std::move(bench)); });
  if (any) state.log("[选人备战席] 可换英雄: " + names);
}

void try_swap(WorkerState& state, const lcu::ChampSelectResult& session) {
  ChampSelectState& champ = state.champ_select;
  const std::vector<int32_t>& wishlist = state.config.bench_wishlist_ids;
  std::optional<size_t> limit;
  if (auto own = std::find(wishlist.begin(), wishlist.end(), session.own_champion_id); own != wishlist.end()) {
    limit = static_cast<size_t>(own - wishlist.begin());
  }
  const auto target = pick_wishlist_target(wishlist, limit, session.bench_ids, champ.failed_swap_ids, champ.pickable_ids);
  if (!target) return;
  const base::Clock& clock = *state.services.clock;
  if (champ.last_swap_at && clock.now() - *champ.last_swap_at < kSwapSpacing) return;
  const bool swapped = state.lcu->swap_bench_champion(*target);
  champ.last_swap_at = clock.now();
  if (!swapped && !contains(champ.failed_swap_ids, *target)) champ.failed_swap_ids.push_back(*target);
  state.log("[自动抢备战席] 尝试换取 " + without_control_characters(hero_name(*state.db, *target)) +
            " (id=" + std::to_string(*target) + ") -> " + (swapped ? "成功" : "跳过（未拥有/已被抢）"));
}

void show_ranking(WorkerState& state, const lcu::ChampSelectResult& session) {
  ChampSelectState& champ = state.champ_select;
  std::vector<int32_t> ids{session.own_champion_id};
  for (int32_t id : session.bench_ids) {
    if (!contains(ids, id)) ids.push_back(id);
  }
  if (ids == champ.shown_bench_ids) return;
  std::vector<matcher::HeroRankItem> rows;
  for (int32_t id : ids) {
    if (auto row = state.db->lookup_hero_by_id(id, id == session.own_champion_id)) rows.push_back(std::move(*row));
  }
  rank_by_win_rate(rows);
  if (!rows.empty()) state.overlay->show_champ_select(std::move(rows));
  champ.shown_bench_ids = std::move(ids);
}

}  // namespace

RoundEnd champ_select_round(WorkerState& state) {
  ChampSelectState& champ = state.champ_select;

  // The game has started.
  if (auto game = state.live->poll_active_game()) return enter_game(state, std::move(*game));

  // Nothing left to do here.
  if (!state.config.show_champ_select_bench && !state.config.auto_bench_swap) return back_to_idle(state);

  // The session is gone (or unreadable, or the own champion not chosen yet).
  std::optional<lcu::ChampSelectResult> session;
  if (state.lcu) session = state.lcu->poll_champ_select();
  if (!session) {
    champ.shown_bench_ids.clear();
    return back_to_idle(state);
  }

  // The champions the player may pick, once per champion select.
  if (champ.pickable_ids.empty()) champ.pickable_ids = state.lcu->get_pickable_champion_ids();

  // The bench changed (the same ids in another order count as a change).
  if (session->bench_ids != champ.last_bench_ids) {
    champ.last_bench_ids = session->bench_ids;
    publish_bench(state, session->bench_ids);
  }

  // The automatic swap of a wished-for bench champion.
  if (state.config.auto_bench_swap && !state.config.bench_wishlist_ids.empty()) try_swap(state, *session);

  // The ranking over the client, or nothing.
  if (state.config.show_champ_select_bench) {
    show_ranking(state, *session);
  } else {
    state.overlay->hide();
  }

  // Still in champion select.
  return RoundEnd::Wait;
}

std::optional<int32_t> pick_wishlist_target(const std::vector<int32_t>& wishlist, std::optional<size_t> limit,
                                            const std::vector<int32_t>& bench_ids,
                                            const std::vector<int32_t>& failed_ids,
                                            const std::vector<int32_t>& pickable_ids) {
  const size_t end = limit ? std::min(*limit, wishlist.size()) : wishlist.size();
  for (size_t position = 0; position < end; ++position) {
    const int32_t id = wishlist[position];
    if (!contains(bench_ids, id) || contains(failed_ids, id)) continue;
    if (!pickable_ids.empty() && !contains(pickable_ids, id)) continue;
    return id;
  }
  return std::nullopt;
}

void rank_by_win_rate(std::vector<matcher::HeroRankItem>& rows) {
  // A NaN rate cannot be ordered against the others, so its row keeps its
  // place; the rows with a rate are sorted stably among the remaining places.
  std::vector<size_t> places;
  std::vector<matcher::HeroRankItem> rated;
  for (size_t i = 0; i < rows.size(); ++i) {
    if (std::isnan(rows[i].win_rate)) continue;
    places.push_back(i);
    rated.push_back(std::move(rows[i]));
  }
  std::stable_sort(rated.begin(), rated.end(),
                   [](const matcher::HeroRankItem& a, const matcher::HeroRankItem& b) { return a.win_rate > b.win_rate; });
  for (size_t k = 0; k < places.size(); ++k) rows[places[k]] = std::move(rated[k]);
}

}  // namespace app
