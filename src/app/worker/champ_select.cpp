#include "app/worker/champ_select.h"

#include "app/worker/state.h"

namespace app {

RoundEnd champ_select_round(WorkerState&) { return RoundEnd::Wait; }

std::optional<int32_t> pick_wishlist_target(const std::vector<int32_t>&, std::optional<size_t>,
                                            const std::vector<int32_t>&, const std::vector<int32_t>&,
                                            const std::vector<int32_t>&) {
  return std::nullopt;
}

}  // namespace app
