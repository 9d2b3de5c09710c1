/*
 * Each call passes the worker-thread check first, then works from whatever the state holds at that
 * moment, so a client or fetcher not yet created goes out as null.
 */
#include "app/worker/state.h"

#include "app/files.h"
#include "web_panel/handle.h"

namespace app {

FetchContext WorkerState::fetch_context() const {
  thread.check();
  return FetchContext{lcu ? lcu->shared_client() : nullptr, fetcher ? fetcher->shared_fetcher() : nullptr, db, panel,
                      base_dir};
}

void WorkerState::log(const std::string& message) const {
  thread.check();
  log_line(base_dir, panel.get(), message);
}

bool WorkerState::spawn(const std::string& name, std::function<void()> body) const {
  thread.check();
  return services.spawn(name, std::move(body));
}

}  // namespace app
