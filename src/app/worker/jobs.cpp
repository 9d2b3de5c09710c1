/*
 * Hands the worker's slow chores to background threads through the state's spawner and reads the
 * database in the caller's own thread. Each job captures copies of what it needs, so it never
 * reads WorkerState from its thread. The check and the download send their whole result, error
 * included, down a channel, while the chat job reports nothing.
 */
#include "app/worker/jobs.h"

#include "base/utf8_path.h"
#include "matcher/database.h"

namespace app {

base::Result<matcher::AugmentDatabase> load_database(const std::filesystem::path& base_dir) {
  const auto data = base_dir / "data";
  return matcher::AugmentDatabase::load(base::path_to_utf8(data / "augments.json"),
                                        base::path_to_utf8(data / "stats.json"));
}

void start_release_check(const WorkerState& state, std::chrono::milliseconds delay) {
  auto updater = state.services.updater;
  auto results = state.update_check_results.sender;
  // Captured as a plain pointer, so the sleeper has to outlive the job; the updater is kept alive
  // by its shared_ptr copy.
  base::Sleeper* sleeper = state.services.sleeper;
  const bool delayed = delay.count() > 0;
  state.spawn(delayed ? "delayed-update-check" : "update-check", [updater, results, sleeper, delay, delayed] {
    if (delayed) sleeper->sleep_for(delay);
    (void)results.send(updater->check_latest_release());
  });
}

void start_installer_download(const WorkerState& state, std::string url) {
  auto updater = state.services.updater;
  auto results = state.download_results.sender;
  state.spawn("installer-download", [updater, results, url = std::move(url)] {
    (void)results.send(updater->download_installer(url));
  });
}

void start_chat_send(const WorkerState& state, std::vector<std::string> lines) {
  auto window = state.services.game_window;
  state.spawn("chat-send", [window, lines = std::move(lines)] { window->send_chat_lines(lines); });
}

}  // namespace app
