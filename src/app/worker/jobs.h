#pragma once
// The worker's one-shot background jobs and the database load they share with
// start-up. Each job runs detached and reports on its result channel.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/worker/state.h"
#include "base/result.h"

namespace matcher {
class AugmentDatabase;
}

namespace app {

// augments.json and stats.json of the base directory's "data" folder.
base::Result<matcher::AugmentDatabase> load_database(const std::filesystem::path& base_dir);

// A release check after `delay`; its result arrives on update_check_results.
void start_release_check(const WorkerState& state, std::chrono::milliseconds delay = {});

// The installer download; its result arrives on download_results.
void start_installer_download(const WorkerState& state, std::string url);

// Types the lines into the game chat on a thread of its own.
void start_chat_send(const WorkerState& state, std::vector<std::string> lines);

}  // namespace app
