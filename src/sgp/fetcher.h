#pragma once
// The shared match fetcher: its gateway and loopback agents, every cache that
// outlives one fetch, the stored rating profiles and the flag that keeps
// current-match fetches from overlapping. Requests to the client API go
// through the lcu::LcuClient each operation is given.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/clock.h"
#include "base/result.h"
#include "base/synchronized.h"
#include "platform/http_agent.h"
#include "sgp/game_detail.h"
#include "sgp/history.h"
#include "sgp/mmr_profile.h"
#include "sgp/records.h"

namespace lcu {
class LcuClient;
}
namespace matcher {
class AugmentDatabase;
}

namespace sgp {

// The gateways' host-name suffixes (settings; the shipped defaults).
GatewayHosts default_gateway_hosts();

struct SgpFetcherOptions {
  GatewayHosts gateway_hosts = default_gateway_hosts();
  // Trusted besides the system's roots by the gateway agent (tests: a test CA).
  std::string extra_ca_file;
  // Gateway hosts sent to another address (tests: 127.0.0.1).
  std::vector<platform::HostPin> gateway_pins;
  // The game's Live Client Data API.
  std::string live_client_base = "https://127.0.0.1:2999";
  base::Millis connect_timeout{1800};
  base::Millis read_timeout{4500};
  // Where mmr_profile.json lives; unset: mmr_profile_path() at each use.
  std::optional<std::filesystem::path> profile_path;
  // Unset: the system clock and a real sleeper.
  const base::Clock* clock = nullptr;
  base::Sleeper* sleeper = nullptr;
};

struct HistoryCacheEntry {
  uint64_t stamp = 0;  // Unix seconds when written
  History history;
};

struct AugmentInfo {
  std::string name;
  std::string rarity;
  std::string description;
};
struct ItemInfo {
  std::string name;
  int64_t price = 0;
  std::string description;
};
struct SpellInfo {
  std::string name;
  int64_t cooldown = 0;
  std::string description;
};

inline constexpr size_t kRankCacheLimit = 800;
inline constexpr size_t kHistoryCacheLimit = 400;
inline constexpr uint64_t kHistoryMaxAgeSeconds = 89;
inline constexpr int kHistoryGameCount = 20;

class SgpFetcher {
 public:
  // The fetcher the program runs with (default options); never fails.
  static std::shared_ptr<SgpFetcher> create();
  static std::shared_ptr<SgpFetcher> create(SgpFetcherOptions options);

  explicit SgpFetcher(SgpFetcherOptions options);
  SgpFetcher(const SgpFetcher&) = delete;
  SgpFetcher& operator=(const SgpFetcher&) = delete;

  // ---- caches and flag ----
  void clear_history_cache();
  // A history written at most 89 s ago (a stamp in the future counts as now);
  // `now` in Unix seconds, by default the fetcher's clock.
  std::optional<History> cached_history(const std::string& puuid) const;
  std::optional<History> cached_history(const std::string& puuid, uint64_t now) const;
  // Keeps a non-empty history; a cache of more than 400 entries is emptied first.
  void store_history(const std::string& puuid, History history);
  // Keeps the entry as it is, even an empty history; same limit.
  void store_history_entry(const std::string& puuid, HistoryCacheEntry entry);
  // Runs `fn` on the history cache (puuid -> entry) under its lock.
  template <class Fn>
  decltype(auto) with_history_cache(Fn&& fn) {
    return history_cache_.with_lock(std::forward<Fn>(fn));
  }

  // A rank asked for before in this run, if any.
  std::optional<RankSnapshot> cached_rank(const std::string& puuid) const;
  void clear_rank_cache();
  // Runs `fn` on the rank cache (puuid -> snapshot) under its lock.
  template <class Fn>
  decltype(auto) with_rank_cache(Fn&& fn) {
    return rank_cache_.with_lock(std::forward<Fn>(fn));
  }

  // Runs `fn` on the stored rating profiles under their lock (a save made
  // inside `fn` is one no other change can interleave with).
  template <class Fn>
  decltype(auto) with_mmr_profiles(Fn&& fn) {
    return mmr_profiles_.with_lock(std::forward<Fn>(fn));
  }
  MmrProfiles mmr_profiles() const { return mmr_profiles_.copy(); }

  // The flag that keeps current-match fetches from overlapping: taken by
  // whoever starts one (false when another holds it), given back at its end.
  bool try_take_fetch_flag();
  void release_fetch_flag();
  bool fetch_flag_held() const;

  // Whether the client's asset documents have been read yet (once per run).
  bool item_table_loaded() const;
  bool augment_table_loaded() const;

  // Where mmr_profile.json is read and written.
  std::filesystem::path profile_path() const;

  // ---- ranks ----
  RankSnapshot fetch_player_rank(const lcu::LcuClient& lcu, const std::string& puuid);

  // ---- gateway and histories ----
  std::optional<SgpCredentials> detect_sgp_creds(const lcu::LcuClient& lcu) const;
  // Nothing: no usable answer (ask the client API). Empty: refused or unknown (403/404).
  std::optional<History> fetch_history_via_sgp(const std::string& base_url, const std::string& token,
                                               const std::string& puuid) const;
  std::optional<History> fetch_history_via_lcu(const lcu::LcuClient& lcu, const std::string& puuid) const;
  // Gateway first, client API when the gateway gives nothing.
  std::optional<History> fetch_history(const lcu::LcuClient& lcu, const std::optional<SgpCredentials>& creds,
                                       const std::string& puuid) const;
  std::optional<std::vector<SpectatorPlayer>> fetch_spectator_players_via_sgp(const std::string& base_url,
                                                                              const std::string& token,
                                                                              const std::string& platform,
                                                                              const std::string& puuid) const;

  // The first refusal of the gateway's certificate ("{host}: {the TLS layer's
  // reason}"), given once per run: such a gateway is dropped for the client
  // API at every request, and saying so at each would fill the log.
  std::optional<std::string> take_gateway_certificate_refusal();

  // The game's "/liveclientdata/playerlist": a JSON array, or nothing.
  std::optional<nlohmann::json> fetch_live_player_list() const;

  // ---- current match (current_match*.cpp) ----
  // The report of the current champion select or game, or nothing outside
  // one. `progress` gets the preliminary roster at most once, before the
  // per-player requests; the fetch never touches the fetch flag.
  std::optional<MatchPanelSnapshot> fetch_current_match_progressive(
      const lcu::LcuClient& lcu, const matcher::AugmentDatabase& db,
      const std::function<void(MatchPanelSnapshot)>& progress);

  // ---- player search and post-game detail ----
  // The report on the account `query` names: "game name#tag" (a full-width
  // "＃" counts as "#"), an old-style summoner name, or empty / "__SELF__"
  // for the logged-in account. The error is the Chinese text the panel shows.
  base::Result<PlayerReport> lookup_player_by_riot_id(const lcu::LcuClient& lcu, const matcher::AugmentDatabase& db,
                                                      std::string_view query);
  // Both teams of one finished game read from the client; the error is the
  // Chinese text the panel shows (an id below 1 sends no request).
  base::Result<GameDetail> fetch_game_detail(const lcu::LcuClient& lcu, const matcher::AugmentDatabase& db,
                                             int64_t game_id);
  // Display records of asset ids; the client's asset documents are read once
  // per run into the name tables below. Never fail.
  GameDetailItem resolve_item_info(const lcu::LcuClient& lcu, int32_t id);
  GameDetailSpell resolve_spell_info(const lcu::LcuClient& lcu, int32_t id);
  GameDetailAugment resolve_augment_info(const lcu::LcuClient& lcu, const matcher::AugmentDatabase& db, int32_t id);

  const SgpFetcherOptions& options() const { return options_; }
  const base::Clock& clock() const { return *clock_; }
  base::Sleeper& sleeper() const { return *sleeper_; }
  // The agents; null only when the TLS layer could not be set up at all.
  const platform::HttpAgent* agent() const { return agent_.get(); }
  const platform::HttpAgent* loopback_agent() const { return loopback_agent_.get(); }

 private:
  SgpFetcherOptions options_;
  const base::Clock* clock_;
  base::Sleeper* sleeper_;
  std::shared_ptr<platform::HttpAgent> agent_;
  std::shared_ptr<platform::HttpAgent> loopback_agent_;
  struct CertificateRefusal {
    std::optional<std::string> pending;
    bool noted = false;
  };
  mutable base::Synchronized<CertificateRefusal> certificate_refusal_;

  // A gateway answer that is no answer: keeps the first certificate refusal.
  void note_gateway_response(const std::string& url, const platform::HttpResponse& response) const;

  base::Synchronized<std::unordered_map<std::string, RankSnapshot>> rank_cache_;
  base::Synchronized<std::unordered_map<std::string, HistoryCacheEntry>> history_cache_;
  base::Synchronized<MmrProfiles> mmr_profiles_;
  base::Synchronized<std::optional<std::map<int32_t, AugmentInfo>>> augment_table_;
  base::Synchronized<std::optional<std::map<int32_t, ItemInfo>>> item_table_;
  base::Synchronized<std::optional<std::map<int32_t, SpellInfo>>> spell_table_;
  std::atomic<bool> fetch_in_flight_{false};
};

}  // namespace sgp
