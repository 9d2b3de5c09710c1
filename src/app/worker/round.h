#pragma once
// How the work of one phase in one cycle ends.

namespace app {

enum class RoundEnd {
  Wait,          // the cycle waits on the command channel with its phase's time-out
  PhaseChanged,  // the next cycle begins at once
};

}  // namespace app
