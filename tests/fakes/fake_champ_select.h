#pragma once
// A champion-select session of the fake client API, in the shape the real
// client serves it (myTeam with cell ids, localPlayerCellId, benchChampions as
// {"championId", "isPriority"} objects, benchEnabled, timer, ...), its pickable
// champion ids, and the bench swap, which moves champions as the real client
// does: the bench champion becomes the player's, the player's old champion
// goes to the end of the bench.
//
//   fakes::FakeClientApi client;
//   fakes::FakeChampSelect select(client.server());
//   select.start(1, {99, 103});
//   ... select.wait_for_swaps(1, 10s) ...

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "fakes/https_server.h"

namespace fakes {

inline constexpr const char* kChampSelectSessionPath = "/lol-champ-select/v1/session";
inline constexpr const char* kPickableChampionsPath = "/lol-champ-select/v1/pickable-champion-ids";
inline constexpr const char* kBenchSwapPrefix = "/lol-champ-select/v1/session/bench/swap/";

class FakeChampSelect {
 public:
  using Instant = std::chrono::steady_clock::time_point;

  struct Swap {
    int32_t champion_id = 0;
    Instant at{};  // when the request arrived
    bool moved = false;
  };

  // Serves the session and the pickable ids on `server` (through its replaceable
  // answers, so they take the place of answers served there before) and takes
  // the swap requests. Without a session both answer as the client does outside
  // champion select (404).
  explicit FakeChampSelect(HttpsServer& server);
  FakeChampSelect(const FakeChampSelect&) = delete;
  FakeChampSelect& operator=(const FakeChampSelect&) = delete;

  // A new session: the player sits in cell 2 of a team of five and has `own`
  // (0: nothing chosen yet); the other four cells hold champions of their own.
  void start(int32_t own, std::vector<int32_t> bench);
  void end();
  bool active() const;

  void set_bench(std::vector<int32_t> bench);
  // Appends a champion to the bench, as when a teammate rerolls.
  void add_to_bench(int32_t champion_id);
  // The pickable ids (the player's champions); empty: the client's [] answer.
  void set_pickable(std::vector<int32_t> ids);
  // Swaps of these ids fail as for a champion the player does not own.
  void refuse(std::set<int32_t> ids);

  int32_t own_champion() const;
  std::vector<int32_t> bench() const;
  std::vector<Swap> swaps() const;
  // Waits until at least `count` swap requests arrived; false after `limit`.
  bool wait_for_swaps(size_t count, std::chrono::milliseconds limit) const;
  // The session document served now ("" without a session).
  std::string session_json() const;

 private:
  std::string session_json_locked() const;
  // Serves the session and the pickable ids as they are now.
  void publish_locked();

  HttpsServer& server_;
  mutable std::mutex mutex_;
  mutable std::condition_variable swapped_;
  bool active_ = false;
  int32_t own_ = 0;
  std::vector<int32_t> bench_;
  std::vector<int32_t> pickable_;
  std::set<int32_t> refused_;
  std::vector<Swap> swaps_;
  int64_t counter_ = 0;
};

}  // namespace fakes
