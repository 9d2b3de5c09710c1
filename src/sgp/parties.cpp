/*
 * Guesses which players of a match queued together and gives each group a label. For each team the
 * local lobby is taken first, as known fact; the players left over are then linked through games
 * they shared in their recent histories. One Labeller serves both teams, so the labels run on from
 * blue to red and no label is used twice.
 */
#include "sgp/parties.h"

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <utility>

#include "sgp/saturating.h"

namespace sgp {

namespace {

constexpr std::array<const char*, 4> kPartyLabels{"小队A", "小队B", "小队C", "小队D"};
constexpr size_t kRecordsLooked = 12;
// 5,400,000 ms are 90 minutes, measured from a game's creation time.
constexpr int64_t kRecentWindowMs = 5'400'000;

using Pair = std::pair<std::string, std::string>;

// Puts the smaller puuid first, so that (a, b) and (b, a) share one key.
Pair ordered(const std::string& a, const std::string& b) { return a < b ? Pair{a, b} : Pair{b, a}; }

struct Group {
  int64_t newest_creation = 0;
  std::set<std::string> puuids;
};

class Labeller {
 public:
  explicit Labeller(PartyLabels& out) : out_(out) {}
  // Gives the group the next free label; once all four are used, nothing.
  void label(const std::vector<std::string>& members) {
    if (next_ >= kPartyLabels.size()) return;
    for (const std::string& puuid : members) out_[puuid] = kPartyLabels[next_];
    ++next_;
  }

 private:
  PartyLabels& out_;
  size_t next_ = 0;
};

bool contains(const std::vector<std::string>& list, const std::string& value) {
  for (const std::string& item : list)
    if (item == value) return true;
  return false;
}

void infer_team_parties(const std::vector<std::string>& candidates, const HistoryMap& histories, int64_t now_ms,
                        Labeller& labeller) {
  const PuuidSet candidate_set(candidates.begin(), candidates.end());
  // Keyed by game and team, so opponents are never grouped. The same game found in several
  // players' histories lands in one group and counts once for each pair.
  std::map<std::pair<int64_t, int64_t>, Group> groups;
  for (const std::string& puuid : candidates) {
    auto found = histories.find(puuid);
    if (found == histories.end()) continue;
    const History& history = found->second;
    const size_t looked = std::min(history.size(), kRecordsLooked);
    for (size_t i = 0; i < looked; ++i) {
      const RawMatchRecord& record = history[i];
      if (record.game_id == 0) continue;
      auto [it, created] = groups.try_emplace({record.game_id, record.team_id});
      Group& group = it->second;
      if (created || record.game_creation > group.newest_creation) group.newest_creation = record.game_creation;
      // The history's owner is added explicitly, since the record's teammate list may be empty.
      // Two owners with the same game and team still meet in the group.
      group.puuids.insert(puuid);
      for (const std::string& mate : record.teammates)
        if (candidate_set.count(mate)) group.puuids.insert(mate);
    }
  }

  std::map<Pair, int> pair_counts;
  std::set<Pair> recent_pairs;
  for (const auto& [key, group] : groups) {
    if (group.puuids.size() < 2) continue;
    const int64_t gap = saturating_add(group.newest_creation, -now_ms);
    // A creation time of 0 means unknown and is never recent. The gap is tested in both directions
    // because the local clock may lag behind the game's time.
    const bool recent = group.newest_creation > 0 && gap <= kRecentWindowMs && gap >= -kRecentWindowMs;
    for (auto a = group.puuids.begin(); a != group.puuids.end(); ++a) {
      for (auto b = std::next(a); b != group.puuids.end(); ++b) {
        const Pair pair = ordered(*a, *b);
        ++pair_counts[pair];
        if (recent) recent_pairs.insert(pair);
      }
    }
  }

  // Two players are linked by two shared games of any age within the records looked at, or by a
  // single recent one.
  const auto joined = [&](const std::string& u, const std::string& v) {
    const Pair pair = ordered(u, v);
    auto count = pair_counts.find(pair);
    return (count != pair_counts.end() && count->second >= 2) || recent_pairs.count(pair) > 0;
  };

  PuuidSet visited;
  for (const std::string& start : candidates) {
    if (visited.count(start)) continue;
    visited.insert(start);
    std::vector<std::string> component{start};
    // The list grows while it is walked, which makes links transitive: with A-B and B-C linked,
    // all three form one party even if A and C never met.
    for (size_t next = 0; next < component.size(); ++next) {
      // A copy, because push_back below may move the elements and leave a reference dangling.
      const std::string u = component[next];
      for (const std::string& v : candidates) {
        if (visited.count(v) || !joined(u, v)) continue;
        visited.insert(v);
        component.push_back(v);
      }
    }
    if (component.size() >= 2) labeller.label(component);
  }
}

}  // namespace

PartyLabels detect_parties(const std::vector<RawParticipant>& participants, const HistoryMap& histories,
                           const std::string& own_puuid, const PuuidSet& lobby, int64_t now_unix_seconds) {
  PartyLabels labels;
  Labeller labeller(labels);
  // Record times are in milliseconds, the argument in seconds.
  const int64_t now_ms = saturating_mul(now_unix_seconds, 1000);
  // The lobby counts only when it holds the local player; otherwise everyone goes through the
  // history search.
  const bool lobby_self = !own_puuid.empty() && !lobby.empty() && lobby.count(own_puuid) > 0;
  for (const char* team : {"blue", "red"}) {
    std::vector<std::string> members;
    for (const RawParticipant& p : participants)
      if (p.team == team) members.push_back(p.puuid);

    PuuidSet assigned;
    if (lobby_self && contains(members, own_puuid)) {
      std::vector<std::string> party;
      for (const std::string& puuid : members) {
        if (!lobby.count(puuid)) continue;
        party.push_back(puuid);
        // Lobby members on this team leave the history search even when the party is too small for
        // a label. A player alone in the lobby therefore gets none, whatever the histories say.
        assigned.insert(puuid);
      }
      if (party.size() >= 2) labeller.label(party);
    }

    std::vector<std::string> candidates;
    for (const std::string& puuid : members)
      if (!assigned.count(puuid)) candidates.push_back(puuid);
    infer_team_parties(candidates, histories, now_ms, labeller);
  }
  return labels;
}

}  // namespace sgp
