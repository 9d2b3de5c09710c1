#pragma once
// The worker's work while idle: test mode, a running game, champion select.

#include "app/worker/round.h"

namespace app {

struct WorkerState;

RoundEnd idle_round(WorkerState& state);

}  // namespace app
