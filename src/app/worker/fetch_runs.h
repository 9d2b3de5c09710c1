#pragma once
// Match-report fetch runs: short-lived threads that build the current-match
// report while the client's game-flow phase calls for one, publish it to the
// panel and log it, and refill an incomplete game report once. The fetcher's
// fetch flag lets one run fetch at a time.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "base/clock.h"

namespace lcu {
class LcuClient;
}
namespace matcher {
class AugmentDatabase;
}
namespace sgp {
class SgpFetcher;
struct MatchPanelSnapshot;
}
namespace web_panel {
class WebPanelHandle;
}

namespace app {

inline constexpr base::Millis kWorkerRefillPause{2800};
inline constexpr base::Millis kWatcherRefillPause{3500};

// True when the client's game-flow phase is "ChampSelect", "GameStart",
// "InProgress" or "Reconnect".
bool is_active_gameflow_phase(const lcu::LcuClient& lcu);

// What a fetch run and the game-flow watcher work with.
struct FetchContext {
  std::shared_ptr<lcu::LcuClient> lcu;  // null: no client API, nothing is fetched
  std::shared_ptr<sgp::SgpFetcher> fetcher;  // null: nothing is fetched
  std::shared_ptr<const matcher::AugmentDatabase> db;
  std::shared_ptr<web_panel::WebPanelHandle> panel;
  std::filesystem::path base_dir;
  base::Sleeper* sleeper = nullptr;  // the refill pauses; null: real time
};

enum class FetchRunKind { MatchReport, GameStart, ChampSelect, TeamChange };

// Holds the fetcher's fetch flag and gives it back on every way out.
class FetchFlag {
 public:
  // The flag by one compare-and-swap, or nothing when another run holds it.
  static std::optional<FetchFlag> take(std::shared_ptr<sgp::SgpFetcher> fetcher);
  FetchFlag(FetchFlag&& other) noexcept;
  FetchFlag& operator=(FetchFlag&&) = delete;
  FetchFlag(const FetchFlag&) = delete;
  ~FetchFlag();
  void release();

 private:
  explicit FetchFlag(std::shared_ptr<sgp::SgpFetcher> fetcher) : fetcher_(std::move(fetcher)) {}
  std::shared_ptr<sgp::SgpFetcher> fetcher_;
};

// One run on the calling thread, holding `flag`.
void run_fetch(FetchRunKind kind, const FetchContext& env, FetchFlag flag);

// Takes the flag and starts the run on a detached thread. False when the flag
// was held or the thread could not start (then the flag is free again and
// the failure is in the crash record).
bool start_fetch_run(FetchRunKind kind, const FetchContext& env);

// The worker's fetch: nothing without a client or while another run holds the
// flag; otherwise takes the flag, clears the history cache when asked, and
// starts the match-report run. True when a run was started.
bool start_match_report_fetch(const FetchContext& env, bool clear_history);

// "[战绩已更新] ..." / "[自动补刷完成] ..." for a report.
std::string fetch_log_text(const sgp::MatchPanelSnapshot& report, bool refill);

}  // namespace app
