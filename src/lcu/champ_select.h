#pragma once
// Reading the client's champion-select session.

#include <cstdint>
#include <optional>
#include <vector>

#include <nlohmann/json.hpp>

namespace lcu {

struct TeamMember {
  std::optional<int64_t> cellId;
  std::optional<int32_t> championId;
};

// A bench entry: {"championId": n} (the id may be missing or null) or a bare integer.
struct BenchChampion {
  std::optional<int32_t> championId;
};

struct ChampSelectSession {
  std::optional<int64_t> localPlayerCellId;
  std::vector<TeamMember> myTeam;
  std::vector<BenchChampion> benchChampions;
};

// Bench champion ids in bench order, and the player's own champion.
struct ChampSelectResult {
  std::vector<int32_t> bench_ids;
  int32_t own_champion_id = 0;
  bool operator==(const ChampSelectResult&) const = default;
};

// Absent when a listed key holds a value of the wrong kind (or null where a
// list is expected), or a bench entry is neither form.
std::optional<ChampSelectSession> read_champ_select_session(const nlohmann::json& value);

// Absent unless the player's own slot is found and has a champion (1 or more).
std::optional<ChampSelectResult> champ_select_result(const ChampSelectSession& session);

// Every JSON integer of 1 or more (and within 32 bits) of an array, in order.
std::vector<int32_t> pickable_champion_ids(const nlohmann::json& value);

}  // namespace lcu
