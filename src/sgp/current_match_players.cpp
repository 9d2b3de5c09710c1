/*
 * Collects histories and ranks for the roster and can publish an early snapshot while the slow
 * part is pending. Players with both parts cached go straight into PlayerData; the others pass
 * through run_player_batches. Worker threads only fill their own result slot, and the calling
 * thread merges the slots after joining, so the maps in PlayerData need no lock.
 */
#include "sgp/current_match_players.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "sgp/fetcher.h"
#include "sgp/report_rows.h"

namespace sgp {

namespace {

// A clock before 1970 reads as 0; a plain cast would wrap a negative value to a huge time.
uint64_t unix_now(const base::Clock& clock) {
  const int64_t seconds = clock.unix_seconds();
  return seconds < 0 ? 0 : static_cast<uint64_t>(seconds);
}

}  // namespace

MatchPanelSnapshot preliminary_report(const std::vector<RawParticipant>& roster, const MatchContext& context,
                                      const matcher::AugmentDatabase& db, uint64_t now) {
  MatchPanelSnapshot report;
  report.phase = context.phase;
  report.queue_name = context.queue_name;
  report.updated_at = now;
  report.sgp_active = context.creds.has_value();
  for (const RawParticipant& p : roster) {
    PlayerReport row;
    row.puuid = p.puuid;
    row.champion_id = p.champion_id;
    row.champion_name = champion_display_name(db, p.champion_id);
    row.name = p.name.empty() ? row.champion_name : p.name;
    row.tag = p.tag;
    row.team = p.team;
    row.is_self = !context.own_puuid.empty() && context.own_puuid == p.puuid;
    row.streak_text = kLoadingStreakText;
    (p.team == "blue" ? report.blue_team : report.red_team).push_back(std::move(row));
  }
  return report;
}

void run_player_batches(const std::vector<std::string>& puuids,
                        const std::function<PlayerFetch(const std::string& puuid)>& fetch_one,
                        const std::function<void(PlayerFetch)>& on_result, base::Sleeper& sleeper) {
  for (size_t start = 0; start < puuids.size(); start += kPlayerBatchSize) {
    // The last batch may be short: seven players run as 3, 3 and 1.
    const size_t size = std::min(kPlayerBatchSize, puuids.size() - start);
    std::vector<std::optional<PlayerFetch>> results(size);
    std::vector<std::thread> threads;
    threads.reserve(size);
    // A failing player costs only its own data.
    auto run = [&](size_t k) {
      try {
        if (k > 0) sleeper.sleep_for(kPlayerStagger * static_cast<int>(k));
        results[k] = fetch_one(puuids[start + k]);
      } catch (...) {
        results[k].reset();
      }
    };
    std::vector<bool> started(size, false);
    for (size_t k = 0; k < size; ++k) {
      try {
        threads.emplace_back(run, k);
        started[k] = true;
      } catch (const std::system_error&) {
      }
    }
    // `threads` has no entry for a failed start, so its index can lag behind k: if player 1 did
    // not start, threads[1] belongs to player 2.
    size_t joined = 0;
    for (size_t k = 0; k < size; ++k) {
      if (started[k]) {
        threads[joined++].join();
      } else {
        run(k);
      }
    }
    for (auto& result : results)
      if (result) on_result(std::move(*result));
    sleeper.sleep_for(kBatchPause);
  }
}

PlayerData gather_player_data(SgpFetcher& fetcher, const lcu::LcuClient& lcu, const matcher::AugmentDatabase& db,
                              const std::vector<RawParticipant>& roster, const MatchContext& context,
                              const ProgressCallback& progress) {
  PlayerData data;
  data.now = unix_now(fetcher.clock());
  std::vector<std::string> misses;
  for (const RawParticipant& p : roster) {
    if (is_placeholder_puuid(p.puuid)) continue;
    auto history = fetcher.cached_history(p.puuid, data.now);
    auto rank = fetcher.cached_rank(p.puuid);
    // Both parts must be cached; a player with only one of them is fetched again for both.
    if (history && rank) {
      data.histories[p.puuid] = std::move(*history);
      data.ranks[p.puuid] = std::move(*rank);
    } else {
      misses.push_back(p.puuid);
    }
  }
  if (misses.empty()) return data;

  if (progress) progress(preliminary_report(roster, context, db, data.now));

  const std::optional<SgpCredentials>& creds = context.creds;
  run_player_batches(
      misses,
      [&](const std::string& puuid) {
        // Runs on several threads at once, so it touches no shared PlayerData, only its own
        // PlayerFetch.
        PlayerFetch out;
        out.puuid = puuid;
        out.history = fetcher.fetch_history(lcu, creds, puuid);
        out.rank = fetcher.fetch_player_rank(lcu, puuid);
        return out;
      },
      [&](PlayerFetch result) {
        if (result.history) {
          // An empty history is passed on to the report but not stored here. The store takes a
          // copy and must precede the move below, which empties the source.
          if (!result.history->empty()) {
            fetcher.store_history_entry(result.puuid, HistoryCacheEntry{data.now, *result.history});
          }
          data.histories[result.puuid] = std::move(*result.history);
        }
        data.ranks[result.puuid] = std::move(result.rank);
      },
      fetcher.sleeper());
  return data;
}

}  // namespace sgp
