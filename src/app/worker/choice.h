#pragma once
// The worker's work while an augment choice is on screen: the clicked card,
// rerolled offers read again, redrawn badges, and the pick recorded when the
// choice closes.

#include <optional>
#include <string>
#include <vector>

#include "app/worker/round.h"
#include "base/clock.h"
#include "capture/capture.h"
#include "config/config.h"
#include "matcher/recommendation.h"

namespace app {

struct WorkerState;

// The card the user clicked last while the choice was shown.
struct PendingPick {
  std::string name;
  base::Instant clicked_at{};
};

// Filled when a choice is recognised in game, worked on while it is shown.
struct AugmentChoiceState {
  std::vector<config::ScreenRect> shown_rects;  // kept until the next recognition
  std::vector<std::optional<capture::CapturedImage>> shown_captures;
  std::vector<std::optional<matcher::MatchedAugment>> current_matches;
  std::vector<std::optional<matcher::MatchedAugment>> shown_matches;
  std::vector<std::string> shown_names;
  std::optional<base::Instant> shown_at;
  std::optional<PendingPick> pending_pick;
  bool missed_once = false;
  // Set when a choice closes: a game that ends with a choice on screen takes
  // the choice with it, so the next in-game cycle looks at the game at once.
  bool just_closed = false;
};

// One cycle of the AugmentPopup phase.
RoundEnd augment_choice_round(WorkerState& state);

}  // namespace app
