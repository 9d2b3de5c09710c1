#include "app/worker/state.h"

#include "app/files.h"
#include "web_panel/handle.h"

namespace app {

FetchContext WorkerState::fetch_context() const {
  return FetchContext{lcu ? lcu->shared_client() : nullptr, db, panel, base_dir};
}

void WorkerState::log(const std::string& message) const { log_line(base_dir, panel.get(), message); }

bool WorkerState::spawn(const std::string& name, std::function<void()> body) const {
  return services.spawn(name, std::move(body));
}

}  // namespace app
