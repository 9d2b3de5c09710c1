#pragma once
// Middle step of the current-match fetch: each real player's recent games and
// rank, from the fetcher's caches where they are fresh and otherwise fetched
// on short-lived threads, three players at a time with staggered starts and a
// pause after each batch, so the client and the gateway see an even load.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/clock.h"
#include "sgp/current_match_roster.h"
#include "sgp/parties.h"
#include "sgp/records.h"

namespace lcu {
class LcuClient;
}
namespace matcher {
class AugmentDatabase;
}

namespace sgp {

class SgpFetcher;

using RankMap = std::unordered_map<std::string, RankSnapshot>;
using ProgressCallback = std::function<void(MatchPanelSnapshot)>;

inline constexpr size_t kPlayerBatchSize = 3;
inline constexpr base::Millis kPlayerStagger{70};
inline constexpr base::Millis kBatchPause{160};
inline constexpr const char* kLoadingStreakText = "加载中";

// What the per-player step hands to the report assembly.
struct PlayerData {
  uint64_t now = 0;  // Unix seconds, read once at the start of the step
  HistoryMap histories;
  RankMap ranks;
};

// One fetched player: the history (nothing when no source gave one) and the rank.
struct PlayerFetch {
  std::string puuid;
  std::optional<History> history;
  RankSnapshot rank;
};

// The roster with names and champions only, every streak "加载中".
MatchPanelSnapshot preliminary_report(const std::vector<RawParticipant>& roster, const MatchContext& context,
                                      const matcher::AugmentDatabase& db, uint64_t now);

// Runs `fetch_one(puuid, k)` for every puuid, at most three at a time: the
// k-th of a batch on its own thread after k x 70 ms, the batch joined in
// start order, `on_result` called for each in that order (a run that threw
// gives nothing), then 160 ms of pause. A thread that cannot be started runs
// its player on the calling thread.
void run_player_batches(const std::vector<std::string>& puuids,
                        const std::function<PlayerFetch(const std::string& puuid)>& fetch_one,
                        const std::function<void(PlayerFetch)>& on_result, base::Sleeper& sleeper);

// The whole step: cache look-ups, the preliminary report through `progress`
// when anyone must be fetched, the batches and the cache writes.
PlayerData gather_player_data(SgpFetcher& fetcher, const lcu::LcuClient& lcu, const matcher::AugmentDatabase& db,
                              const std::vector<RawParticipant>& roster, const MatchContext& context,
                              const ProgressCallback& progress);

}  // namespace sgp
