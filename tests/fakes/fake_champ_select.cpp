/*
 * Keeps one champion-select state behind a mutex and pushes it to the server as ready-made JSON.
 * Changes that show in the served documents end in publish_locked, so a client polling by GET
 * reads stored text and never runs code here. Swap requests are the exception: their POST handler
 * changes the state itself, records the attempt and wakes wait_for_swaps. Methods ending in
 * _locked expect the caller to hold the mutex, which is not recursive.
 */
#include "fakes/fake_champ_select.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace fakes {

namespace {

using nlohmann::json;

constexpr int64_t kLocalCell = 2;
// The teammates' champions in cells 0, 1, 3 and 4.
constexpr int32_t kTeammates[] = {64, 81, 86, 117};

// The client's answer to champion-select requests outside champion select.
constexpr const char* kNoSession =
    R"({"errorCode":"RPC_ERROR","httpStatus":404,"implementationDetails":{},"message":"No active delegate"})";

// Derives the per-player values from the arguments: cell 3 with champion 86 gets skin 86000,
// summoner id 4000000003 and a puuid ending in 3. The puuid keeps its length only for one-digit
// cells.
json member(int64_t cell, int32_t champion) {
  return json{
      {"assignedPosition", ""},
      {"cellId", cell},
      {"championId", champion},
      {"championPickIntent", 0},
      {"entitledFeatureType", "NONE"},
      {"nameVisibilityType", "VISIBLE"},
      {"obfuscatedPuuid", ""},
      {"obfuscatedSummonerId", 0},
      {"puuid", "00000000-0000-4000-8000-00000000000" + std::to_string(cell)},
      {"selectedSkinId", champion * 1000},
      {"spell1Id", 32},
      {"spell2Id", 4},
      {"summonerId", 4000000000 + cell},
      {"team", 1},
      {"wardSkinId", -1},
  };
}

}  // namespace

FakeChampSelect::FakeChampSelect(HttpsServer& server) : server_(server) {
  {
    // Publishing before any start() makes both paths answer 404 from the beginning, as active_ is
    // still false.
    std::lock_guard lock(mutex_);
    publish_locked();
  }
  server.on_post(std::string(kBenchSwapPrefix) + "(-?\\d+)", [this](const httplib::Request& req, httplib::Response& res) {
    // Taken before the lock, so time spent waiting for the mutex does not count as a later
    // arrival.
    const auto arrived = std::chrono::steady_clock::now();
    int32_t id = 0;
    try {
      id = std::stoi(req.matches[1].str());
    } catch (...) {
      // The pattern admits digits of any length, so stoi can throw on overflow; the attempt is
      // then recorded with id 0.
      id = 0;
    }
    std::lock_guard lock(mutex_);
    Swap swap{id, arrived, false};
    auto on_bench = std::find(bench_.begin(), bench_.end(), id);
    if (active_ && on_bench != bench_.end() && !refused_.count(id)) {
      // With own 1 and bench {99, 103}, a swap to 99 leaves own 99 and bench {103, 1}. With own 0
      // there is nothing to give back and the bench shrinks to {103}. The erase comes first
      // because push_back may invalidate the iterator.
      bench_.erase(on_bench);
      if (own_ > 0) bench_.push_back(own_);
      own_ = id;
      ++counter_;
      swap.moved = true;
      res.status = 204;
    } else {
      res.status = 500;
      res.set_content(R"({"errorCode":"RPC_ERROR","httpStatus":500,"implementationDetails":{},"message":"Invalid champion"})",
                      "application/json");
    }
    // Failed attempts are recorded too, with moved false, so they count for wait_for_swaps.
    swaps_.push_back(swap);
    publish_locked();
    // The lock is still held here, so a woken waiter continues only after the new session has been
    // published.
    swapped_.notify_all();
  });
}

// Recorded swaps, refused ids, pickable ids and the counter carry over from an earlier session.
void FakeChampSelect::start(int32_t own, std::vector<int32_t> bench) {
  std::lock_guard lock(mutex_);
  active_ = true;
  own_ = own;
  bench_ = std::move(bench);
  ++counter_;
  publish_locked();
}

void FakeChampSelect::end() {
  std::lock_guard lock(mutex_);
  active_ = false;
  publish_locked();
}

bool FakeChampSelect::active() const {
  std::lock_guard lock(mutex_);
  return active_;
}

void FakeChampSelect::set_bench(std::vector<int32_t> bench) {
  std::lock_guard lock(mutex_);
  bench_ = std::move(bench);
  ++counter_;
  publish_locked();
}

void FakeChampSelect::add_to_bench(int32_t champion_id) {
  std::lock_guard lock(mutex_);
  bench_.push_back(champion_id);
  ++counter_;
  publish_locked();
}

void FakeChampSelect::set_pickable(std::vector<int32_t> ids) {
  std::lock_guard lock(mutex_);
  pickable_ = std::move(ids);
  // The counter stays as it is, because the pickable ids are not part of the session document.
  publish_locked();
}

void FakeChampSelect::refuse(std::set<int32_t> ids) {
  std::lock_guard lock(mutex_);
  // Replaces the earlier set and needs no publishing, since neither served document shows
  // refusals.
  refused_ = std::move(ids);
}

int32_t FakeChampSelect::own_champion() const {
  std::lock_guard lock(mutex_);
  return own_;
}

std::vector<int32_t> FakeChampSelect::bench() const {
  std::lock_guard lock(mutex_);
  return bench_;
}

std::vector<FakeChampSelect::Swap> FakeChampSelect::swaps() const {
  std::lock_guard lock(mutex_);
  return swaps_;
}

bool FakeChampSelect::wait_for_swaps(size_t count, std::chrono::milliseconds limit) const {
  std::unique_lock lock(mutex_);
  // Counts all swaps since construction and returns at once if enough have already arrived. The
  // wait releases the mutex, which lets the handler record new ones.
  return swapped_.wait_for(lock, limit, [&] { return swaps_.size() >= count; });
}

std::string FakeChampSelect::session_json() const {
  std::lock_guard lock(mutex_);
  return session_json_locked();
}

void FakeChampSelect::publish_locked() {
  if (!active_) {
    server_.serve(kChampSelectSessionPath, 404, kNoSession);
    server_.serve(kPickableChampionsPath, 404, kNoSession);
    return;
  }
  server_.serve(kChampSelectSessionPath, 200, session_json_locked());
  server_.serve(kPickableChampionsPath, 200, nlohmann::json(pickable_).dump());
}

std::string FakeChampSelect::session_json_locked() const {
  if (!active_) return {};
  json team = json::array();
  size_t mate = 0;
  for (int64_t cell = 0; cell < 5; ++cell) {
    // mate advances only for the other cells, so cells 0, 1, 3 and 4 get 64, 81, 86 and 117 while
    // cell 2 gets own_.
    team.push_back(member(cell, cell == kLocalCell ? own_ : kTeammates[mate++]));
  }
  json bench = json::array();
  for (int32_t id : bench_) bench.push_back(json{{"championId", id}, {"isPriority", false}});
  const json session = {
      {"actions", json::array()},
      {"allowBattleBoost", false},
      {"allowDuplicatePicks", false},
      {"allowLockedEvents", false},
      {"allowRerolling", true},
      {"allowSkinSelection", true},
      {"benchChampions", bench},
      {"benchEnabled", true},
      {"boostableSkinCount", 1},
      {"chatDetails", {{"mucJwtDto", {{"channelClaim", ""}, {"domain", ""}, {"jwt", ""}, {"targetRegion", ""}}},
                       {"multiUserChatId", "fake-champ-select"},
                       {"multiUserChatPassword", ""}}},
      {"counter", counter_},
      {"gameId", 7000000001},
      {"hasSimultaneousBans", true},
      {"hasSimultaneousPicks", true},
      {"isCustomGame", false},
      {"isLegacyChampSelect", false},
      {"isSpectating", false},
      {"localPlayerCellId", kLocalCell},
      {"lockedEventIndex", -1},
      {"myTeam", team},
      {"pickOrderSwaps", json::array()},
      {"positionSwaps", json::array()},
      {"queueId", 2400},
      {"rerollsRemaining", 1},
      {"showQuitButton", false},
      {"skipChampionSelect", false},
      {"theirTeam", json::array()},
      {"timer", {{"adjustedTimeLeftInPhase", 52000},
                 {"internalNowInEpoch", 1778900000000},
                 {"isInfinite", false},
                 {"phase", "FINALIZATION"},
                 {"totalTimeInPhase", 60000}}},
      {"trades", json::array()},
  };
  return session.dump();
}

}  // namespace fakes
