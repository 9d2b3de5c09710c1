#include "app/worker/choice.h"

#include "app/worker/state.h"

namespace app {

RoundEnd augment_choice_round(WorkerState&) { return RoundEnd::Wait; }

}  // namespace app
