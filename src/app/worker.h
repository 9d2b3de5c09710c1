#pragma once
// The backend worker: the one thread that owns the program's working state.

#include <variant>

#include "app/ui_event.h"
#include "base/channel.h"

namespace app {

using ReadySender = base::Sender<std::monostate>;

// Runs until the user quits or start-up fails; on every way out it has sent
// UiEvent::Exit first.
void run_backend_worker(UiProxy ui, ReadySender ready);

}  // namespace app
