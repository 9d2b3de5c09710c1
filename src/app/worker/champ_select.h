#pragma once
// The worker's work while champion select lasts: the bench list in the panel,
// the automatic swap of a wished-for bench champion, and the ranking in the
// overlay; it also notices the game start and the end of champion select.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "app/worker/round.h"
#include "base/clock.h"
#include "matcher/recommendation.h"

namespace app {

struct WorkerState;

struct ChampSelectState {
  std::vector<int32_t> pickable_ids;     // fetched on entry, again each cycle while empty
  std::vector<int32_t> failed_swap_ids;  // distinct; emptied on entry and whenever the phase is left
  std::vector<int32_t> last_bench_ids;   // the previous reading, in bench order
  std::vector<int32_t> shown_bench_ids;  // behind the overlay's list, own champion first
  std::optional<base::Instant> last_swap_at;  // never cleared
};

// One cycle of the ChampSelect phase.
RoundEnd champ_select_round(WorkerState& state);

// The first wished-for id ranked above `limit` (any position without one)
// that is on the bench, has not failed and is pickable (every id is when
// `pickable_ids` is empty).
std::optional<int32_t> pick_wishlist_target(const std::vector<int32_t>& wishlist, std::optional<size_t> limit,
                                            const std::vector<int32_t>& bench_ids,
                                            const std::vector<int32_t>& failed_ids,
                                            const std::vector<int32_t>& pickable_ids);

// The overlay's order: win rate descending, equal rates in their given order.
// A row whose rate is NaN stays where it is; the others are ranked around it.
void rank_by_win_rate(std::vector<matcher::HeroRankItem>& rows);

}  // namespace app
