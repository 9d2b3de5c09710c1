#pragma once
// What the worker does with each user command from the tray menu, the hotkeys
// and the panel: one handler per command, chosen by visitation, so a command
// without a handler does not compile.

#include "tray/command.h"

namespace app {

struct WorkerState;

void handle_command(WorkerState& state, const tray::TrayCommand& command);

}  // namespace app
