#pragma once
// The backend worker: the one thread that owns the program's working state.
// It starts every other part of the program, then runs cycles: the panel's
// refresh request, the queued commands, the background results, the work of
// its phase, and a wait on the command channel that any command ends at once.
//
//   auto state = app::startup(services, std::move(ready));  // null: start-up failed
//   while (state && app::run_cycle(*state) == app::CycleEnd::Continue) {}

#include <chrono>
#include <memory>
#include <variant>

#include "app/worker/state.h"
#include "base/channel.h"

namespace updater {
struct UpdaterOptions;
}

namespace app {

using ReadySender = base::Sender<std::monostate>;

// Start-up in the program's order. Null when a step failed: the failure is
// logged and UiEvent::Exit sent; `ready` is then dropped unsent.
std::unique_ptr<WorkerState> startup(WorkerServices services, ReadySender ready);

enum class CycleEnd { Continue, Quit };

// One cycle. Quit: the worker has logged its exit, closed the overlay and the
// tray and sent UiEvent::Exit.
CycleEnd run_cycle(WorkerState& state);

// Cycles until the worker quits.
void run(WorkerState& state);

// The time-out of the wait that ends the current cycle.
std::chrono::milliseconds cycle_wait(const WorkerState& state);

// A millisecond setting as a wait, saturated at kLongestWait so that no clock
// overflows when the wait is added to it.
inline constexpr std::chrono::milliseconds kLongestWait{std::chrono::hours(24 * 365 * 100)};
std::chrono::milliseconds wait_from_setting(uint64_t milliseconds);

// The services of the real program.
WorkerServices real_services(UiProxy ui);
// Its updater, on these release sources and transport settings.
std::shared_ptr<Updater> real_updater(const updater::UpdaterOptions& options);

// Runs until the user quits or start-up fails; on every way out it has sent
// UiEvent::Exit first.
void run_backend_worker(UiProxy ui, ReadySender ready);

}  // namespace app
